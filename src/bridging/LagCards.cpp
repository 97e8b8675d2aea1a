// A software LAG sends to its member's system port, which comes and goes with the member's card.

#include <map>

#include "agent/AgentSm.gen.h"
#include "bridging/LagRules.h"
#include "bridging/Traces.h"
#include "cells/CellSm.gen.h"
#include "entities/Cell.gen.h"

namespace Hardware::Sand {
namespace {

using LagByPort = std::map<Umbric::IntfId, Umbric::IntfId>;

LagByPort waitingSoftwareLags(const Status& sysStatus) {
  LagByPort waiting;
  for (const auto& [lag, stored] : sysStatus.lagStatusIterator()) {
    const LagDestinationId destination = stored->lagDestId();
    if (destination.hwLag() || !destination.systemPhyPortId().isNull()) continue;
    for (const auto& [port, _] : stored->memberIdIterator()) {
      if (isPeer(port)) continue;
      waiting[port] = lag;
      ZYL_TRACE(lagTraceHandle(), 3,
                "doUpdateSwLagDestIdOnCellAdd Found SW LAG {} waiting for port {}", lag, port);
    }
  }
  return waiting;
}

/// Empty when no LAG waits for the port.
Umbric::IntfId lagWaitingFor(const Cell::SysPortStatus& portStatus, const LagByPort& waiting) {
  if (portStatus.portType() != PortType::ethernet) {
    ZYL_TRACE(lagTraceHandle(), 5,
              "doUpdateSwLagDestIdOnCellAdd Skipping FAP port with sppid \"{}\" ({})"
              "; it's not a front panel port.",
              portStatus.systemPhyPortId(), portStatus.intfName());
    return {};
  }
  const Umbric::IntfId port(portStatus.intfName());
  ZYL_TRACE(lagTraceHandle(), 5, "doUpdateSwLagDestIdOnCellAdd Processing {}", port);
  const auto entry = waiting.find(port);
  if (entry == waiting.end()) return {};
  ZYL_TRACE(lagTraceHandle(), 3,
            "doUpdateSwLagDestIdOnCellAdd Found {} waiting for {} which has arrived.",
            entry->second, port);
  return entry->second;
}

}  // namespace

void BridgingSm::doOnCellAddOrRemove(const Zyl::Ptr<CellSm>& cellSm, bool add) {
  const auto fru = cellSm ? cellSm->fruConfig() : nullptr;
  if (!fru || fru->feConfigs() > 0 || fru->cellIsAlone()) return;
  ZYL_TRACE(lagTraceHandle(), 1, "doOnCellAddOrRemove front panel card {} add {}", cellSm->slotId(),
            int{add});
  if (const auto agent = agentSm()) agent->tryApplyLagHashing(cellSm->slotId());
  const auto status = cellSm->status();
  if (add && status && status->hwState() == Cell::HwState::ready) {
    doUpdateSwLagDestIdOnCellAdd(status);
  }
}

void BridgingSm::doUpdateSwLagDestIdOnCellAdd(const Zyl::PtrConst<Cell::CellStatus>& cellStatus) {
  if (!cellStatus || !sysStatus()) return;
  const LagByPort waiting = waitingSoftwareLags(*sysStatus());
  if (waiting.empty()) {
    ZYL_TRACE(lagTraceHandle(), 3,
              "doUpdateSwLagDestIdOnCellAdd Did not find any SW LAG waiting for member port.");
    return;
  }
  for (const auto& [name, fap] : cellStatus->fapStatusIterator()) {
    for (const auto& [sysPort, portStatus] : fap->portStatusIterator()) {
      const Umbric::IntfId lag = lagWaitingFor(*portStatus, waiting);
      if (!lag.empty()) doMaybeUpdateLagDestId(intfStatusOf(lag));
    }
  }
}

/// A card may map its ports anew or drop some without a card change, and a pulled card's system
/// ports may serve other interfaces next: the LAGs that a port leads follow its system port alone.
void BridgingSm::handleSystemPhyPortId(Umbric::IntfId port) {
  if (!initialized() || !sysStatus()) return;
  const auto claims = lagsWantingIntf(port);
  if (!claims) return;
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", port);
  for (const auto& [lag, _] : claims->lagNameIterator()) {
    const auto status = intfStatusOf(lag);
    const auto stored = lagStatusOf(lag);
    // Whatever its kind, a LAG without an index sends to a member's port.
    if (!status || !stored || stored->lagDestId().hwLag()) continue;
    if (firstLocalMember(*status) == port) doMaybeUpdateLagDestId(status);
  }
}

}  // namespace Hardware::Sand
