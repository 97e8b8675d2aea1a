// The LAG manager's share of a verification pass.

#include "bridging/LagRules.h"
#include "bridging/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {

void BridgingSm::doVerify() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  if (!ethLagIntfStatusDir()) return;
  Zyl::verificationPass([&] {
    ZYL_VERIFY(initialized());
    // Each LAG in the directory has either a machine or a pending entry: five statuses may be four
    // machines and one pending LAG. The loop below walks only the directory, so it is this count
    // that exposes a machine or pending entry whose LAG has left.
    ZYL_VERIFY(ethLagIntfStatusSms() + pendingLags() == ethLagIntfStatusDir()->intfStatuss());
    for (const auto& [lag, status] : ethLagIntfStatusDir()->intfStatusIterator()) {
      if (const auto machine = ethLagIntfStatusSm(lag)) {
        ZYL_VERIFY(machine->ethLagIntfStatus() == status,
                   "elisSm->ethLagIntfStatus() == iter.ptr()");
        machine->doVerify();
      } else {
        ZYL_VERIFY(pendingLag(lag), "pendingLag( iter.key() )");
      }
    }
  });
}

void EthLagIntfStatusSm::doVerify() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  ZYL_TRACE(lagTraceHandle(), 3, "EthLagIntfStatus doVerify {}", intfId());
  const auto manager = bridgingSm();
  if (!manager || !ethLagIntfStatus()) return;
  Zyl::verificationPass([&] {
    const auto stored = manager->lagStatusOf(intfId());
    ZYL_VERIFY(stored, "hwLs");
    U32 expectedMembers = 0;
    for (const auto& [port, _] : ethLagIntfStatus()->memberIterator()) {
      if (isPeer(port)) continue;
      ZYL_TRACE(lagTraceHandle(), 3, "member doVerify for {}", port);
      const auto claims = manager->lagsWantingIntf(port);
      ZYL_VERIFY(claims, "lwi");
      // A port wanted by several LAGs is not counted for this one. With three non-peer members,
      // one of them also wanted elsewhere, two are expected, and a third id in the stored status
      // fails the final comparison.
      if (claims->lagNames() != 1) continue;
      ZYL_VERIFY(!stored->memberId(port).isNull(), "hwLs->memberId( iter.key() ) != LagMemberId()");
      ++expectedMembers;
    }
    ZYL_VERIFY(expectedMembers == stored->memberIds(), "expectedMembers == hwLs->memberIds()");
  });
}

}  // namespace Hardware::Sand
