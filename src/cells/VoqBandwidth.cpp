#include <algorithm>
#include <vector>

#include "agent/AgentSm.gen.h"
#include "cells/Admission.h"
#include "cells/CellSm.gen.h"
#include "cells/SlotRanges.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

constexpr double delayAfterQuietPass = 30.0;
constexpr double delayAfterChange = 150.0;

constexpr U32 kbpsPerGbps = 1'000'000;
constexpr U16 minBandwidth = 10;
constexpr U16 noLinkUp = 65535;

/// The ids that a core may have end below this.
constexpr U32 coreIdsEnd = SystemCoreId::null().value() + 1;

/// In Gbit/s, by system core id.
using CoreBandwidths = std::vector<U16>;

bool isLinkUp(const Interface::EthIntfStatusDir& links, Umbric::IntfId intfId) {
  const auto link = links.intfStatus(intfId);
  return link && link->linkStatus() == Interface::LinkStatus::up;
}

void countLinks(const AgentSm& agent, const Cell::FapStatus& fap, CoreBandwidths& cores) {
  for (const auto& [_, port] : fap.portStatusIterator()) {
    if (port->portType() != PortType::ethernet) continue;
    const Umbric::IntfId intfId(port->intfName());
    if (!isLinkUp(*agent.ethIntfStatusDir(), intfId)) continue;
    const U16 core = port->systemCoreId().value();
    if (!checkInput(port->intfName(), core < cores.size(), "systemCoreId < maxCoresInSystem")) {
      continue;
    }
    const U32 factor = std::max(U32{1}, port->speed() / kbpsPerGbps);
    ZYL_TRACE(corvaneTraceHandle(), 8, "interface: {} systemCoreId: {} bwFactor: {}", intfId, core,
              factor);
    cores[core] = static_cast<U16>(cores[core] == noLinkUp ? factor : cores[core] + factor);
    agent.sysStatus()->fapVoqSchedLinkUpIs(intfId, factor);
  }
}

/// True when it wrote. A core that has lost its links is written on every pass.
bool publishBandwidth(Status& status, SystemCoreId core, U16 bandwidth) {
  if (bandwidth < minBandwidth) {
    ZYL_TRACE(corvaneTraceHandle(), 8, "for systemCoreId {} actual fapBw {}, writing 10", core,
              bandwidth);
    bandwidth = minBandwidth;
  }
  const U16 current = status.fapVoqSchedBandwidth(core);
  if (bandwidth == current) return false;
  if (bandwidth == noLinkUp) {
    if (current != 0) status.fapVoqSchedBandwidthIs(core, minBandwidth);
    return current != 0;
  }
  status.fapVoqSchedBandwidthIs(core, bandwidth);
  ZYL_TRACE(corvaneTraceHandle(), 8, "for systemCoreId: {} fapBw: {}", core, bandwidth);
  return true;
}

/// A core id beyond what the type allows raises, unless `skipOutOfRange`: then the FAP is refused
/// with one trace for all such cores, and its other cores are deleted all the same.
void deleteCoreBandwidths(Status& status, const Cell::CellStatus& card, bool skipOutOfRange) {
  for (const auto& [_, fap] : card.fapStatusIterator()) {
    const U32 first = fap->baseSystemCoreId();
    U32 end = first + fap->numCores();
    if (skipOutOfRange && !checkInput(fap->name(), end <= coreIdsEnd,
                                      "baseSystemCoreId() + core <= SystemCoreId::null()")) {
      end = coreIdsEnd;
    }
    for (U32 core = first; core < end; ++core) {
      const SystemCoreId coreId(core);
      ZYL_TRACE(corvaneTraceHandle(), 3, "deleteFapVoqSchedBandwidth: deleting {}", coreId);
      status.fapVoqSchedBandwidthDel(coreId);
    }
  }
}

}  // namespace

void AgentSm::doUpdateFapBwAndWeight() {
  ZYL_TRACE(corvaneTraceHandle(), 8, "doUpdateFapBwAndWeight");
  // The cores follow the agent's copy of the limits, so the passes, which re-arm themselves, go on
  // while the configuration is away.
  if (!sysStatus() || !systemLimits() || !ethIntfStatusDir()) return;
  const U16 maxCoresInSystem = systemLimits()->maxCoresInSystem();
  ZYL_INVARIANT(maxCoresInSystem > 0);

  sysStatus()->fapVoqSchedLinkUpDelAll();
  CoreBandwidths cores(maxCoresInSystem, noLinkUp);
  for (const auto& [slotId, cell] : cellSmIterator()) {
    if (!cell->status()) continue;
    for (const auto& [_, fap] : cell->status()->fapStatusIterator()) countLinks(*this, *fap, cores);
  }

  bool wrote = false;
  for (const SystemCoreId core : idRange<SystemCoreId>(0, maxCoresInSystem)) {
    wrote |= publishBandwidth(*sysStatus(), core, cores[core.value()]);
  }
  zylLinksUpMonitorClock().timeMinIs(Zyl::now() + (wrote ? delayAfterChange : delayAfterQuietPass));
}

void AgentSm::deleteFapVoqSchedBandwidth(const Zyl::Ptr<CellSm>& cellSm) {
  if (!sysStatus() || !cellSm || !cellSm->status()) return;
  deleteCoreBandwidths(*sysStatus(), *cellSm->status(), /*skipOutOfRange=*/false);
}

/// A card's teardown must finish whatever its FAPs report, or the card could never be pulled.
void AgentSm::releaseVoqSchedBandwidth(const CellSm& cell) {
  if (!sysStatus() || !cell.status()) return;
  deleteCoreBandwidths(*sysStatus(), *cell.status(), /*skipOutOfRange=*/true);
}

void AgentSm::handleFpVoqConnectorSchedScheme() { armLinksUpMonitor(delayAfterQuietPass); }

void AgentSm::armLinksUpMonitor(double delay) {
  if (!sysCliConfig()) return;
  const bool fixed = sysCliConfig()->voqSchedulingScheme() == VoqSchedulingScheme::fixed;
  zylLinksUpMonitorClock().timeMinIs(fixed ? Zyl::endOfTime : Zyl::now() + delay);
}

}  // namespace Hardware::Sand
