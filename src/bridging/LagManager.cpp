// The LAG manager's start, and its reactions to LAGs that come and go.

#include <vector>

#include "agent/Verification.h"
#include "bridging/LagRules.h"
#include "bridging/Traces.h"
#include "entities/Lag.gen.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

/// Whether a stored LAG can be adopted: exactly its present members hold ids.
bool lagStatusSynced(const LagStatus& stored, const BridgingSm& bridgingSm) {
  // Without a status there is nothing to compare with, so the LAG counts as unsynced and
  // handleEthLagIntfStatus deletes it.
  const auto status = bridgingSm.intfStatusOf(stored.intfId());
  if (!status) return false;
  for (const auto& [port, _] : stored.memberIdIterator()) {
    if (status->memberHas(port)) continue;
    ZYL_TRACE(lagTraceHandle(), 5, "lagStatusSynced elis does not contain {}", port);
    return false;
  }
  // Peers need no id. With ids stored for ports 1 and 2, the present members 1, 2 and a peer
  // match, while a present port 3 without an id does not.
  for (const auto& [port, _] : status->memberIterator()) {
    if (isPeer(port) || !stored.memberId(port).isNull()) continue;
    ZYL_TRACE(lagTraceHandle(), 5, "lagStatusSynced hwLs does not contain {}", port);
    return false;
  }
  return true;
}

}  // namespace

Zyl::PtrConst<Interface::EthLagIntfStatus> BridgingSm::intfStatusOf(Umbric::IntfId lag) const {
  return ethLagIntfStatusDir() ? ethLagIntfStatusDir()->intfStatus(lag) : nullptr;
}

Zyl::Ptr<LagStatus> BridgingSm::lagStatusOf(Umbric::IntfId lag) const {
  return sysStatus() ? sysStatus()->lagStatus(lag) : nullptr;
}

void BridgingSm::handleInitialized() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  // Set first, because handleEthLagIntfStatus returns early without it and doAddLagIntf insists on
  // it.
  initializedIs(true);
  doInitLagState();
}

// The order matters: claims and free indexes are rebuilt from the stored LAGs before a LAG is
// added. Without the restored claims, a port could be given an id in a second LAG; with the index
// queue still empty, doAddLagIntf would put new LAGs on the pending list.
void BridgingSm::doInitLagState() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  ZYL_INVARIANT(ethLagIntfStatusSms() == 0);
  // queueFreeIndexes appends without looking for an index that is already queued, so a queue with
  // leftovers could hand the same index to two LAGs.
  ZYL_INVARIANT(freeLagIndexQueues() == 0);
  ZYL_INVARIANT(lagsWantingIntfs() == 0);
  ZYL_INVARIANT(sysStatus(), "sandStatus");

  publishLimits();
  restoreClaims();
  queueFreeIndexes();
  // The configuration comes first, so that each LAG is added once, with its final kind.
  handleLagConfig();
  handleEthLagIntfStatus();
}

void BridgingSm::publishLimits() {
  const U16 lags = maxLags(*sysStatus());
  const U16 members = maxMembersPerLag(*sysStatus());
  // Checked before the input configuration is touched, so that a zero limit publishes nothing.
  if (lags == 0 || members == 0) {
    throw Zyl::RangeException(
        Zyl::format("the LAG limits must not be zero: maxLags is {} and maxMembersPerLag is {}",
                    lags, members));
  }
  const auto lagGroup = hwLagInputConfig()->lagGroupIs("sand");
  lagGroup->maxLagIntfsIs(lags);
  lagGroup->maxPortsPerLagIntfIs(members);
  lagGroup->hwLagThresholdIs(hwLagThreshold);
}

void BridgingSm::restoreClaims() {
  for (const auto& [lag, stored] : sysStatus()->lagStatusIterator()) {
    for (const auto& [port, _] : stored->memberIdIterator()) {
      if (lagsWantingIntfHas(port)) {
        // A port holds an id in one LAG at most. If this one still wants it, it claims it afresh.
        stored->memberIdDel(port);
        continue;
      }
      ZYL_TRACE(lagTraceHandle(), 3, "Setting lwi for {} to {}", port, lag);
      recordFirstClaim(lag, port);
    }
  }
}

void BridgingSm::queueFreeIndexes() {
  // One flag for each usable index. A stored index beyond the limit is passed over, and a software
  // LAG holds none. With 4 usable indexes and hardware LAGs on 0 and 2, the queue receives 1 and
  // 3.
  std::vector<bool> used(usableLagIndexes(*sysStatus()));
  for (const auto& [lag, stored] : sysStatus()->lagStatusIterator()) {
    const LagDestinationId destination = stored->lagDestId();
    const U16 index = destination.lagId().value();
    if (destination.hwLag() && index < used.size()) used[index] = true;
  }
  for (U16 index = 0; index < used.size(); ++index) {
    if (!used[index]) freeLagIndexQueueEnq(index);
  }
}

bool BridgingSm::followsAnotherStatus(Umbric::IntfId lag) const {
  const auto machine = ethLagIntfStatusSm(lag);
  // Compares the objects and not their contents: a status that was deleted and made again for the
  // same LAG is another one than the machine holds.
  return machine && machine->ethLagIntfStatus() != intfStatusOf(lag);
}

void BridgingSm::handleEthLagIntfStatus(Umbric::IntfId lag) {
  if (!initialized() || !ethLagIntfStatusDir()) return;
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", lag);
  if (const auto status = intfStatusOf(lag)) {
    // doAddLagIntf leaves a LAG that has a machine as it is, so a machine bound to a replaced
    // status has to go first.
    if (followsAnotherStatus(lag)) doDelLagIntf(lag);
    doAddLagIntf(status);
  } else {
    lagConfigDel(lag);
    doDelLagIntf(lag);
  }
  doScheduleVerify(agentSm());
}

void BridgingSm::handleEthLagIntfStatus() {
  if (!initialized() || !ethLagIntfStatusDir() || !sysStatus()) return;
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  for (const auto& [lag, _] : pendingLagIterator()) {
    if (!intfStatusOf(lag)) doDelLagIntf(lag);
  }
  // Deleting first returns indexes to the queue before the loop below adds LAGs that may need
  // them. A LAG deleted here whose status still exists is added again there.
  for (const auto& [lag, stored] : sysStatus()->lagStatusIterator()) {
    if (!lagStatusSynced(*stored, *this) || followsAnotherStatus(lag)) doDelLagIntf(lag);
  }
  for (const auto& [lag, status] : ethLagIntfStatusDir()->intfStatusIterator()) {
    doAddLagIntf(status);
  }
}

}  // namespace Hardware::Sand
