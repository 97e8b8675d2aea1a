#include "agent/AgentSm.gen.h"
#include "cells/Admission.h"
#include "cells/CellSm.gen.h"
#include "monitor/SandMonitorSm.gen.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {

bool CellSm::isReady() const { return status() && status()->hwState() == Cell::HwState::ready; }

bool CellSm::hasFaps() const { return fruConfig() && fruConfig()->fapConfigs() > 0; }

void CellSm::handleCellHwState() {
  ZYL_INVARIANT(initialized());
  const auto agent = agentSm();
  if (!agent || !status()) return;
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::handleCellHwState() {}", name(),
            status()->hwState());

  // Without the agent's limits a ready card waits for them, as for anything else it lacks. A card
  // that is not ready needs none of them to leave the mappings.
  heldBackIs(isReady() && !(agent->canHostCards() &&
                            checkInput(name(), status()->portMapComplete(), "portMapComplete") &&
                            canBeAdded(*this, *agent->systemLimits())));
  if (heldBack() || !agent->sysStatus()) return;

  if (isReady()) {
    agent->doAddCellToSystemMappings(this);
    const SlotType slotType = agent->sysStatus()->slotInfo(name()).slotType();
    if (agent->monitorSm() && slotType != SlotType::slotTypeUnknown) {
      agent->monitorSm()->doCardInserted(name(), slotType);
    }
    createInterruptEntries();
    enableIp6TcamBankMgmt();
  } else {
    agent->doRemoveCellFromSystemMappings(name(), SlotState::notReady, /*notifyAgents=*/true);
  }
  agent->handleCardChange(this, /*exists=*/true);
}

/// Runs when something that a ready card may be waiting for has arrived.
void CellSm::retryIfHeldBack() {
  if (heldBack()) handleCellHwState();
}

void CellSm::createInterruptEntries() {
  const auto create = [this](const Zyl::Name& chip) {
    ZYL_TRACE(corvaneTraceHandle(), 1, "Creating sandInterrupt for {}", chip);
    if (!sandInterruptStatus()) return;
    sandInterruptStatus()->sandInterruptIs(
        chip, sliceInterrupt() ? sliceInterrupt()->sandInterrupt(chip) : nullptr);
  };
  for (const auto& [chip, _] : status()->fapStatusIterator()) create(chip);
  for (const auto& [chip, _] : status()->feStatusIterator()) create(chip);
}

void CellSm::enableIp6TcamBankMgmt() {
  if (!hasFaps()) {
    ZYL_TRACE(corvaneTraceHandle(), 1, "{} numFapConfigs is 0 not enabling ip6TcamBankMgmt ",
              name());
    return;
  }
  const FapType type = firstFapType();
  if (type != FapType::petraA) {
    ZYL_TRACE(corvaneTraceHandle(), 1, "{} fapType is {} not enabling ip6TcamBankMgmt ", name(),
              type);
    return;
  }
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} Enabling ip6TcamBankMgmt", name());
  cellIp6TcamStateValidIs(true);
  handleIp6TcamStatus();
}

/// The FAP configuration with the smallest name speaks for the card.
FapType CellSm::firstFapType() const {
  return hasFaps() ? (*fruConfig()->fapConfigIterator()).second->fapType() : FapType::unknown;
}

}  // namespace Hardware::Sand
