#include "agent/AgentSm.gen.h"
#include "cells/Admission.h"
#include "cells/CellSm.gen.h"
#include "cells/PortMap.h"
#include "cells/SlotRanges.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

bool isOnCard(const Cell::CellStatus& card, SystemPhyPortId sppid) {
  for (const auto& [_, fap] : card.fapStatusIterator()) {
    if (fap->portStatusHas(sppid)) return true;
  }
  return false;
}

bool isMappedEtherPort(const Cell::CellStatus& card, SystemPhyPortId sppid) {
  for (const auto& [_, fap] : card.fapStatusIterator()) {
    if (const auto port = fap->portStatus(sppid)) {
      return port->portType() == PortType::ethernet && entersPortMap(sppid, *port);
    }
  }
  return false;
}

/// The map pairs the port with its interface and, for an Ethernet port, holds what an interface
/// change refreshes.
bool isMappedAsReported(const Status& status, SystemPhyPortId sppid,
                        const Cell::SysPortStatus& port) {
  const Umbric::IntfId intfId(port.intfName());
  if (status.systemPhyPortId(intfId) != sppid || status.intfName(sppid) != intfId) return false;
  return port.portType() != PortType::ethernet ||
         (status.ethSpeed(sppid) == ethSpeedOf(port.speed()) &&
          status.primarySerdes(intfId) == port.primarySerdes());
}

void deletePort(AgentSm& agent, SystemPhyPortId sppid) {
  ZYL_TRACE(corvaneTraceHandle(), 5, "   Deleting sppid:{} from system mappings", sppid);
  agent.deletePortMappingHelper(agent.sysStatus(), sppid);
}

}  // namespace

/// True for a half-written port too: an earlier agent may have stopped at any write.
bool AgentSm::isPortInMap(SystemPhyPortId sppid) const {
  const auto status = sysStatus();
  return !status->intfName(sppid).empty() || status->portMap(sppid) != PortMap() ||
         status->ethSpeed(sppid) != Interface::EthSpeed::unknown ||
         !status->statsIngressCounterId(sppid).isNull() || status->l3FloodPort(sppid) ||
         status->recircPortSppid(sppid) != RecircPort();
}

void AgentSm::doCleanupStalePortMappings(const Zyl::Ptr<CellSm>& cellSm) {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8, " cellSm: {}", cellSm);
  ZYL_INVARIANT(cellSm);
  if (!sysStatus()) return;
  ZYL_TRACE(corvaneTraceHandle(), 5, "invalidPortMap is: {}",
            int{invalidPortMap(cellSm->slotId())});
  ZYL_INVARIANT(!sysStatus()->portMapValid());
  cellSm->doCleanupStalePortMappings();
  ZYL_TRACE(corvaneTraceHandle(), 5, "{}: cleanup stale port mappings complete.", cellSm->name());
}

void CellSm::doCleanupStalePortMappings() {
  ZYL_TRACE(corvaneTraceHandle(), 5, "{} doCleanupStalePortMappings()", name());
  ZYL_INVARIANT(initialized());
  const auto agent = hostingAgent();
  if (!agent || !status()) return;
  ZYL_INVARIANT(!agent->sysStatus()->portMapValid(), "!systemStatus->portMapValid()");
  for (const SystemPhyPortId sppid : systemPortsOf(slotId())) {
    if (agent->isPortInMap(sppid) && !isOnCard(*status(), sppid)) deletePort(*agent, sppid);
  }
}

void CellSm::handleInterfacesChangedGenId() {
  ZYL_TRACE(corvaneTraceHandle(), 5, "{} handleInterfacesChangedGenId()", name());
  ZYL_INVARIANT(initialized());
  const auto agent = hostingAgent();
  // A ready card that was held back may have mended what kept it out, and is then added in full.
  if (heldBack()) return handleCellHwState();
  // A stale slot is mapped in full when its card is next added.
  if (!agent || agent->invalidPortMap(slotId())) return;
  if (!hasSoundChips(*this, *agent->systemLimits())) return;

  agent->sysStatus()->portMapValidIs(false);
  agent->addAllPortsMappingHelper(this);
  deleteVanishedEtherPorts(*agent);
  agent->publishPortMap();
}

void CellSm::deleteVanishedEtherPorts(AgentSm& agent) {
  ZYL_TRACE(corvaneTraceHandle(), 5,
            "{} iter over systemPhyPortIdEtherPort local mapping, entries:{} systemPhyPortIds:{}",
            name(), systemPhyPortIdEtherPortCount(), agent.sysStatus()->systemPhyPortIds());
  for (const auto& [sppid, present] : systemPhyPortIdEtherPortIterator()) {
    ZYL_TRACE(corvaneTraceHandle(), 5, "      sppid:{} is in iterator, value:{}", sppid,
              int{present});
    if (present) continue;
    deletePort(agent, sppid);
    systemPhyPortIdEtherPortDel(sppid);
  }
  ZYL_TRACE(corvaneTraceHandle(), 5,
            "{} After iter over systemPhyPortIdEtherPort and delete, entries:{}", name(),
            systemPhyPortIdEtherPortCount());
}

/// Takes over the ports that an earlier agent mapped. They are read from the map and not from the
/// card, which may have lost some of them since.
void CellSm::recallMappedEtherPorts(const Status& systemStatus) {
  for (const SystemPhyPortId sppid : systemPortsOf(slotId())) {
    if (systemStatus.ethSpeedHas(sppid) && !systemPhyPortIdEtherPortHas(sppid)) {
      systemPhyPortIdEtherPortIs(sppid, true);
    }
  }
}

/// Whether the map holds the ports that the card reports, as it reports them, and no Ethernet port
/// that it has lost. A card may change its ports while no agent listens, and need not say so again.
bool CellSm::isMappedAsReported(const Status& systemStatus) const {
  for (const auto& [_, fap] : status()->fapStatusIterator()) {
    for (const auto& [sppid, port] : fap->portStatusIterator()) {
      if (entersPortMap(sppid, *port) && !Sand::isMappedAsReported(systemStatus, sppid, *port)) {
        return false;
      }
    }
  }
  return std::ranges::all_of(systemPortsOf(slotId()), [&](SystemPhyPortId sppid) {
    return !systemStatus.ethSpeedHas(sppid) || isMappedEtherPort(*status(), sppid);
  });
}

}  // namespace Hardware::Sand
