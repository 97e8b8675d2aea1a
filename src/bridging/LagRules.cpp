/*
 * Decides whether a LAG is to be a hardware or a software LAG, and rebuilds it when its recorded
 * kind or its stored form no longer fits. After a rebuild maybeChangeLagType and maybeWaitForIndex
 * return true, and a caller running in the LAG's machine must then stop, because that machine has
 * been deleted.
 */
#include "bridging/LagRules.h"

#include "agent/Verification.h"
#include "bridging/Traces.h"

namespace Hardware::Sand {
namespace {

U32 localMemberCount(const Interface::EthLagIntfStatus& status) {
  U32 count = 0;
  for (const auto& [port, _] : status.memberIterator()) count += !isPeer(port);
  return count;
}

void placeAfresh(BridgingSm& bridgingSm, Umbric::IntfId lag) {
  // An index freed here goes to pending LAGs first, so this LAG may end up pending itself.
  bridgingSm.doDelLagIntf(lag);
  if (const auto status = bridgingSm.intfStatusOf(lag)) bridgingSm.doAddLagIntf(status);
  doScheduleVerify(bridgingSm.agentSm());
}

}  // namespace

SandLagType evaluateLagType(const BridgingSm& bridgingSm, Umbric::IntfId lag) {
  SandLagType type = SandLagType::sandLagTypeNoLag;
  if (const auto status = bridgingSm.intfStatusOf(lag)) {
    const auto config = bridgingSm.lagConfig(lag);
    // The larger count decides: 3 configured and 1 present make a hardware LAG, as 3 reaches the
    // threshold of 2, while 1 of each makes a software LAG.
    const U32 members = std::max(localMemberCount(*status), config ? config->memberCount() : 0);
    type =
        members >= hwLagThreshold ? SandLagType::sandLagTypeHwLag : SandLagType::sandLagTypeSwLag;
  }
  ZYL_TRACE(lagTraceHandle(), 8, "{} Lag type is {}", lag, type);
  return type;
}

bool maybeChangeLagType(BridgingSm& bridgingSm, Umbric::IntfId lag) {
  const SandLagType recorded = bridgingSm.lagType(lag);
  if (recorded == SandLagType::sandLagTypeNoLag) return false;
  const SandLagType type = evaluateLagType(bridgingSm, lag);
  if (type == recorded) {
    ZYL_TRACE(lagTraceHandle(), 3, "No change in Lag type for {} current type is {}", lag, type);
    return false;
  }
  ZYL_TRACE(lagTraceHandle(), 3, "Lag type for {} changed to {}", lag, type);
  placeAfresh(bridgingSm, lag);
  return true;
}

bool maybeWaitForIndex(BridgingSm& bridgingSm, Umbric::IntfId lag) {
  const auto stored = bridgingSm.lagStatusOf(lag);
  const bool indexless = bridgingSm.lagType(lag) == SandLagType::sandLagTypeHwLag && stored &&
                         !stored->lagDestId().hwLag();
  // With an index free the LAG can stay, as doMaybeUpdateLagDestId converts it in place. With
  // none, the delete frees nothing and the LAG goes to the pending list.
  if (!indexless || bridgingSm.freeLagIndexQueues() > 0) return false;
  placeAfresh(bridgingSm, lag);
  return true;
}

}  // namespace Hardware::Sand
