/*
 * Carries a card's arrival, change or removal to the agent's per-card work, then recounts the
 * fabric cards. An operating-mode change enters through the cell machine, which passes itself on
 * with `exists` true; the removal path uses the same agent handler with `exists` false. The
 * recount walks the configured cards, not the machines, so that a configured fabric card without a
 * machine still shows up as unknown.
 */
#include "agent/AgentSm.gen.h"
#include "bridging/BridgingSm.gen.h"
#include "cells/Admission.h"
#include "cells/CellSm.gen.h"
#include "types/Simulation.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

struct FabricCount {
  U32 good = 0;
  U32 bad = 0;
  U32 unknown = 0;

  void add(const Zyl::PtrConst<CellSm>& card) {
    // No machine or no status means unknown; bad is kept for a card that has a status and is not
    // ready.
    ++(!card || !card->status() ? unknown : card->isReady() ? good : bad);
  }
};

/// The one card of a system without fabric cards is its own fabric.
void noteLoneCard(const AgentSm& agent, const Zyl::String8& card, bool exists) {
  if (checkInput(card, agent.cellSms() <= 1, "cellSms() <= 1") &&
      checkInput(card, exists || underSimulation(), "exists")) {
    agent.sysStatus()->fabricAvailableIs(1);
  }
}

}  // namespace

void CellSm::handleCellOperatingMode() {
  ZYL_INVARIANT(initialized());
  const auto agent = agentSm();
  if (!agent || !status()) return;
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::handleCellOperatingMode() {}", name(),
            status()->operatingMode());
  agent->handleCardChange(this, /*exists=*/true);
}

void AgentSm::handleCardChange(const Zyl::Ptr<CellSm>& cellSm, bool exists) {
  if (!sysStatus() || !cellSm) return;
  ZYL_TRACE(corvaneTraceHandle(), 0, "AgentSm::handleCardChange() {} cellSms()={}", cellSm->name(),
            cellSms());
  if (sysStatus()->fixedSystem() && exists) tryApplyLagHashing(cellSm->slotId());
  handleMacTableUpdater(cellSm, exists);
  if (const auto lags = bridgingSm()) lags->doOnCellAddOrRemove(cellSm, exists);
  cellSm->updateMtu(exists);
  countFabricCards(cellSm, exists);
}

void AgentSm::countFabricCards(const Zyl::Ptr<CellSm>& changed, bool exists) {
  if (!sysSliceConfig()) return;
  FabricCount count;
  for (const auto& [name, config] : sysSliceConfig()->cellConfigIterator()) {
    const auto fru = config->fruConfig();
    if (!fru) continue;
    // A lone card ends the recount: the counts gathered so far are dropped.
    if (fru->cellIsAlone()) return noteLoneCard(*this, name, exists);
    if (fru->feConfigs() == 0) continue;

    const bool isChanged = fru == changed->fruConfig();
    // A departing card may still report ready, so it is counted bad without asking its status.
    if (isChanged && !exists) {
      ++count.bad;
      continue;
    }
    // One card with both fabric and FAP chips abandons the recount, and `fabricAvailable` keeps
    // its value.
    if (!checkInput(name, fru->fapConfigs() == 0, "iter->fruConfig()->fapConfigs() == 0")) return;
    // A machine under construction is not in the collection yet.
    count.add(isChanged && !cellSmHas(fru->slotId()) ? changed : cellSm(fru->slotId()));
  }
  ZYL_TRACE(corvaneTraceHandle(), 1, "Fabriccards. Currently have GOOD:{} BAD:{} UNKNOWN: {}",
            count.good, count.bad, count.unknown);
  if (count.good > 0) sysStatus()->fabricAvailableIs(count.good);
}

}  // namespace Hardware::Sand
