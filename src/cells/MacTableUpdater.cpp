#include "agent/AgentSm.gen.h"
#include "cells/Admission.h"
#include "cells/CellSm.gen.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

using Card = Zyl::Ptr<CellSm>;

bool macTableUpdaterCapable(const CellSm& card) {
  if (card.departing() || !card.fruConfig()) return false;
  if (card.fruConfig()->cellIsAlone()) return true;
  return card.hasFaps() && card.isReady() && !card.heldBack() &&
         card.status()->operatingMode() == Cell::OperatingMode::normal;
}

bool gen2MacTableUpdaterPresent(const AgentSm& agent, const Card& card) {
  for (const auto& [_, other] : agent.cellSmIterator()) {
    if (other != card && agent.sysStatus()->slotFapType(other->name()) == FapType::arad &&
        macTableUpdaterCapable(*other)) {
      return true;
    }
  }
  return false;
}

/// In a mixed system the task belongs to an Arad card whenever one can do it.
bool macTableUpdaterValidCandidate(const AgentSm& agent, const Card& card) {
  if (!macTableUpdaterCapable(*card)) return false;
  const FapType type = agent.sysStatus()->slotFapType(card->name());
  switch (agent.sysStatus()->oldestFapInSystem()) {
    case FapType::petraA:
      return type != FapType::petraA || !gen2MacTableUpdaterPresent(agent, card);
    case FapType::arad:
      return type != FapType::jericho || !gen2MacTableUpdaterPresent(agent, card);
    case FapType::jericho:
      // There should be no Arad cards here. If there are, they must not bar each other as well.
      return type == FapType::arad ||
             checkInput(card->name(), !gen2MacTableUpdaterPresent(agent, card),
                        "!gen2MacTableUpdaterPresent( cellSm )");
    default:
      return false;
  }
}

void designate(Status& status, const CellSm& card) {
  card.sandConfig()->macTableUpdaterIs(true);
  status.macTableUpdaterIs(card.name());
}

void dismiss(Status& status, const CellSm& card) {
  ZYL_TRACE(corvaneTraceHandle(), 0, "Designated hw MAC table updater {} can't do it anymore",
            card.name());
  card.sandConfig()->macTableUpdaterIs(false);
  status.macTableUpdaterIs("");
}

/// `changed` is tried apart, because a machine under construction is not in the collection yet.
Card firstCandidate(const AgentSm& agent, const Card& changed) {
  for (const auto& [_, card] : agent.cellSmIterator()) {
    if (macTableUpdaterValidCandidate(agent, card)) return card;
  }
  return macTableUpdaterValidCandidate(agent, changed) ? changed : nullptr;
}

void electSuccessor(const AgentSm& agent, const Card& changed) {
  const Card successor = firstCandidate(agent, changed);
  if (!successor) return;
  ZYL_TRACE(corvaneTraceHandle(), 0, "Designated {} as the NEW hw MAC table updater",
            successor->name());
  designate(*agent.sysStatus(), *successor);
}

void offerVacancy(const AgentSm& agent, const Card& card) {
  if (macTableUpdaterValidCandidate(agent, card)) {
    ZYL_TRACE(corvaneTraceHandle(), 0, "Designated {} as the hw MAC table updater", card->name());
    designate(*agent.sysStatus(), *card);
  } else if (const auto status = card->status()) {
    ZYL_TRACE(corvaneTraceHandle(), 0, "Need a hw MAC table updater, but {} Faps={}, {}, {}",
              card->name(), card->fruConfig()->fapConfigs(), status->hwState(),
              status->operatingMode());
  }
}

Card flaggedCard(const AgentSm& agent) {
  for (const auto& [_, card] : agent.cellSmIterator()) {
    if (card->sandConfig()->macTableUpdater()) return card;
  }
  return nullptr;
}

}  // namespace

void AgentSm::handleMacTableUpdater(const Zyl::Ptr<CellSm>& cellSm, bool exists) {
  if (!sysStatus() || !cellSm || !cellSm->hasFaps()) return;
  cellSm->departingIs(!exists);
  const Zyl::String8 current = sysStatus()->macTableUpdater();
  if (current.empty()) return offerVacancy(*this, cellSm);

  const Card updater = current == cellSm->name() ? cellSm : flaggedCard(*this);
  if (updater && !macTableUpdaterValidCandidate(*this, updater)) {
    dismiss(*sysStatus(), *updater);
    return electSuccessor(*this, cellSm);
  }
  // After a restart the updater's machine may be yet to come, but only if its card is still there.
  if (!updater && sysSliceConfig() && !sysSliceConfig()->cellConfigHas(current)) {
    sysStatus()->macTableUpdaterIs("");
    return electSuccessor(*this, cellSm);
  }
  if (updater == cellSm) {
    ZYL_TRACE(corvaneTraceHandle(), 8, "{} is still a good MAC table updater ", current);
    // A card exchanged while no agent ran bears the name, but has never been told.
    cellSm->sandConfig()->macTableUpdaterIs(true);
  }
  ZYL_TRACE(corvaneTraceHandle(), 8, "Sticking with our old hw MAC table updater {}", current);
}

}  // namespace Hardware::Sand
