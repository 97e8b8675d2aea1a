// Gives LAGs their place in the system status, with a destination, and takes it back.

#include "bridging/LagRules.h"
#include "bridging/Traces.h"
#include "driver/Helpers.h"
#include "entities/Lag.gen.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

LagDestinationId softwareDestination(const Interface::EthLagIntfStatus& status,
                                     const Status& sysStatus) {
  const Umbric::IntfId lag = status.intfId();
  // memberCount includes peers, so a LAG of peers alone passes here and is stopped below, where
  // firstLocalMember finds no port.
  if (status.memberCount() == 0) {
    ZYL_TRACE(lagTraceHandle(), 3, "No member for \"{}\" yet. No destination Id allocated.", lag);
    return {};
  }
  const Umbric::IntfId port = firstLocalMember(status);
  const SystemPhyPortId sysPort =
      port.empty() ? SystemPhyPortId() : sysStatus.systemPhyPortId(port);
  if (sysPort.isNull()) {
    ZYL_TRACE(lagTraceHandle(), 3,
              "Can't find SystemPhyPortId for {} : No destination Id allocated for {}", port, lag);
    return {};
  }
  ZYL_TRACE(lagTraceHandle(), 3, "Software LAG: id {} allocated for {}", sysPort, lag);
  return LagDestinationId(/*valid=*/true, /*hwLag=*/false, LagId::null(), sysPort);
}

}  // namespace

void BridgingSm::doAddLagIntf(const Zyl::PtrConst<Interface::EthLagIntfStatus>& status) {
  ZYL_INVARIANT(initialized());
  if (!status || !sysStatus()) return;
  const Umbric::IntfId lag = status->intfId();
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", lag);
  // Recorded before a destination is chosen, because doMaybeUpdateLagDestId goes by the recorded
  // kind.
  lagTypeIs(lag, evaluateLagType(*this, lag));

  if (const auto stored = lagStatusOf(lag)) {
    ZYL_TRACE(lagTraceHandle(), 3, "LAG already exists with lagNumber {}",
              stored->lagDestId().lagId());
    pendingLagDel(lag);
    if (ethLagIntfStatusSmHas(lag)) return;
    doCreateLagReactor(status);
    // The destination is brought in step through the members, of which there may be none left.
    if (firstLocalMember(*status).empty()) doMaybeUpdateLagDestId(status);
  } else if (freeLagIndexQueues() == 0) {
    // The kind is not looked at here, so a software LAG waits as well, although it would take no
    // index.
    ZYL_TRACE(lagTraceHandle(), 3, "No LAG resources for {} added to pending list.", lag);
    pendingLagIs(lag, true);
  } else {
    pendingLagDel(lag);
    // The stored status must exist before the reactor starts: the reactor's walk over the members
    // claims ports through doMaybeAddOrRemoveLagMember, which changes nothing for a LAG without
    // one. An index is free in this branch, so a hardware LAG is sure to get its status.
    doMaybeUpdateLagDestId(status);
    if (const auto names = lagIntfDeviceNameDir()) {
      names->intfDeviceNameIs({lag, status->genId(), intfDeviceName(lag)});
    }
    doCreateLagReactor(status);
  }
}

void BridgingSm::doCreateLagReactor(const Zyl::PtrConst<Interface::EthLagIntfStatus>& status) {
  if (!status) return;
  ZYL_INVARIANT(!ethLagIntfStatusSmHas(status->intfId()), "!elisSm");
  ZYL_TRACE(lagTraceHandle(), 8, "Creating new reactor for {}", status->intfId());
  // The walk can find that the LAG needs another kind and delete this very machine, so nothing may
  // count on the machine after the call.
  ethLagIntfStatusSmIs(status)->handleMember();
}

void BridgingSm::doMaybeUpdateLagDestId(const Zyl::PtrConst<Interface::EthLagIntfStatus>& status) {
  if (!status || !sysStatus()) return;
  const Umbric::IntfId lag = status->intfId();
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", lag);
  const bool hardware = lagType(lag) == SandLagType::sandLagTypeHwLag;
  const auto stored = lagStatusOf(lag);
  // hardwareDestination may take an index off the queue. A valid result has to be stored, or no
  // LAG could use that index again.
  LagDestinationId destination =
      hardware ? hardwareDestination(lag) : softwareDestination(*status, *sysStatus());
  if (hardware && !destination.valid()) {
    if (!stored) return;
    // Until an index is free, the LAG sends to its member's port, wherever the port map puts it.
    destination = softwareDestination(*status, *sysStatus());
  }

  if (!stored) {
    sysStatus()->lagStatusIs(lag, destination);
    return;
  }
  const LagDestinationId old = stored->lagDestId();
  // Stored before the old index is freed, because freeing can place pending LAGs at once. A
  // hardware LAG has nothing to free, as hardwareDestination keeps an index that the LAG already
  // holds.
  stored->lagDestIdIs(destination);
  // Only an adopted LAG changes its form in place.
  if (!hardware) freeIndexOf(old);
}

/// Invalid when the LAG holds no index and none is free.
LagDestinationId BridgingSm::hardwareDestination(Umbric::IntfId lag) {
  LagId index;
  if (const auto stored = lagStatusOf(lag); stored && stored->lagDestId().hwLag()) {
    // An index once held is kept on later updates; dequeuing a new one each time would drain the
    // queue.
    index = stored->lagDestId().lagId();
  } else if (freeLagIndexQueues() > 0) {
    index = LagId(freeLagIndexQueueDeq());
  } else {
    ZYL_TRACE(lagTraceHandle(), 3, "No free LAG index for {}; it keeps its software form.", lag);
    return {};
  }
  ZYL_TRACE(lagTraceHandle(), 3, "Hardware LAG: id {} allocated for {}", index, lag);
  return LagDestinationId(/*valid=*/true, /*hwLag=*/true, index, SystemPhyPortId::null());
}

void BridgingSm::doDelLagIntf(Umbric::IntfId lag) {
  ZYL_INVARIANT(initialized());
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", lag);
  // A pending LAG has neither a machine nor a stored status, so taking it off the list is enough.
  if (pendingLag(lag)) {
    ZYL_INVARIANT(!ethLagIntfStatusSmHas(lag), "!elisSm");
    ZYL_TRACE_ENTRY(lagTraceHandle(), 3, " delete inactive pending LAG {}", lag);
    pendingLagDel(lag);
    return;
  }
  const auto stored = lagStatusOf(lag);
  if (!stored) {
    ZYL_TRACE_ENTRY(lagTraceHandle(), 3, " No LagStatus for {}", lag);
    return;
  }

  ZYL_TRACE_ENTRY(lagTraceHandle(), 3, " deleting {}", lag);
  if (const auto machine = ethLagIntfStatusSm(lag)) {
    // Runs while the stored status is still in place. Without it the claims would not be given up,
    // and another LAG that wants the same ports could not take them over.
    machine->doPrepareToDie();
    ethLagIntfStatusSmDel(lag);
  }
  ZYL_TRACE_ENTRY(lagTraceHandle(), 3, " deleting leftover members from {}", lag);
  // Catches ids that no machine gave up, such as those of a stored LAG that is found unsynced at
  // the start, before it has a machine.
  for (const auto& [port, _] : stored->memberIdIterator()) {
    doMaybeAddOrRemoveLagMember(lag, port, /*add=*/false);
  }

  lagTypeDel(lag);
  if (const auto names = lagIntfDeviceNameDir()) names->intfDeviceNameDel(lag);
  sysStatus()->lagStatusDel(lag);
  // Comes last, since it may place pending LAGs at once, and by then this LAG must no longer hold
  // the index. `stored` keeps the object readable after its removal from the status.
  freeIndexOf(stored->lagDestId());
}

void BridgingSm::freeIndexOf(const LagDestinationId& destination) {
  const U16 index = destination.lagId().value();
  // The same bound as in queueFreeIndexes: with 128 usable indexes, a stored index of 200 is not
  // queued and so is not handed out again.
  if (!destination.hwLag() || index >= usableLagIndexes(*sysStatus())) return;
  ZYL_TRACE_ENTRY(lagTraceHandle(), 3, " freeing Hardware LAG: id {}", index);
  freeLagIndexQueueEnq(index);
  activatePendingLags();
}

/// A software LAG takes no index, so one free index can serve several.
void BridgingSm::activatePendingLags() {
  while (freeLagIndexQueues() > 0 && pendingLags() > 0) {
    // The first entry is looked up anew in each round, because doAddLagIntf can itself change the
    // pending list.
    const Umbric::IntfId lag = pendingLagIterator().key();
    pendingLagDel(lag);
    const auto status = intfStatusOf(lag);
    // The status went away while the LAG waited, so the LAG is dropped and the index is left for
    // the next one.
    if (!status) continue;
    ZYL_TRACE_ENTRY(lagTraceHandle(), 3, " activate pending {}", lag);
    doAddLagIntf(status);
    ZYL_INVARIANT(ethLagIntfStatusSmHas(lag), "ethLagIntfStatusSm( lagName )");
  }
}

}  // namespace Hardware::Sand
