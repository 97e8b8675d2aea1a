#include "agent/AgentSm.gen.h"
#include "cells/Admission.h"
#include "cells/CellSm.gen.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

using Card = Zyl::Ptr<CellSm>;

/// One run of the election. `gone` is the card that the run is told has gone away: it takes no part
/// in this run, whatever the card reports.
struct Election {
  const AgentSm& agent;
  const CellSm* gone;
};

bool macTableUpdaterCapable(const Election& election, const CellSm& card) {
  if (&card == election.gone || card.departing() || !card.fruConfig()) return false;
  if (card.fruConfig()->cellIsAlone()) return true;
  return card.hasFaps() && card.isReady() && !card.heldBack() &&
         card.status()->operatingMode() == Cell::OperatingMode::normal;
}

bool gen2MacTableUpdaterPresent(const Election& election, const Card& card) {
  const AgentSm& agent = election.agent;
  for (const auto& [_, other] : agent.cellSmIterator()) {
    if (other != card && agent.sysStatus()->slotFapType(other->name()) == FapType::arad &&
        macTableUpdaterCapable(election, *other)) {
      return true;
    }
  }
  return false;
}

/// In a mixed system the task belongs to an Arad card whenever one can do it.
bool macTableUpdaterValidCandidate(const Election& election, const Card& card) {
  if (!macTableUpdaterCapable(election, *card)) return false;
  const Status& status = *election.agent.sysStatus();
  const FapType type = status.slotFapType(card->name());
  switch (status.oldestFapInSystem()) {
    case FapType::petraA:
      return type != FapType::petraA || !gen2MacTableUpdaterPresent(election, card);
    case FapType::arad:
      return type != FapType::jericho || !gen2MacTableUpdaterPresent(election, card);
    case FapType::jericho:
      // There should be no Arad cards here. If there are, they must not bar each other as well.
      return type == FapType::arad ||
             checkInput(card->name(), !gen2MacTableUpdaterPresent(election, card),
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
Card firstCandidate(const Election& election, const Card& changed) {
  for (const auto& [_, card] : election.agent.cellSmIterator()) {
    if (macTableUpdaterValidCandidate(election, card)) return card;
  }
  return changed && macTableUpdaterValidCandidate(election, changed) ? changed : nullptr;
}

void electSuccessor(const Election& election, const Card& changed) {
  const Card successor = firstCandidate(election, changed);
  if (!successor) return;
  ZYL_TRACE(corvaneTraceHandle(), 0, "Designated {} as the NEW hw MAC table updater",
            successor->name());
  designate(*election.agent.sysStatus(), *successor);
}

void offerVacancy(const Election& election, const Card& card) {
  if (macTableUpdaterValidCandidate(election, card)) {
    ZYL_TRACE(corvaneTraceHandle(), 0, "Designated {} as the hw MAC table updater", card->name());
    designate(*election.agent.sysStatus(), *card);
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

/// A card that is no longer configured will not be handed over, whatever the order of the start.
bool hasLeft(const AgentSm& agent, const Zyl::String8& name) {
  return agent.sysSliceConfig() && !agent.sysSliceConfig()->cellConfigHas(name);
}

}  // namespace

void AgentSm::handleMacTableUpdater(const Zyl::Ptr<CellSm>& cellSm, bool exists) {
  if (!sysStatus() || !cellSm || !cellSm->hasFaps()) return;
  // A card torn down stays out of every election until it reports again; one that a caller merely
  // calls gone stays out of this one.
  if (exists) cellSm->departingIs(false);
  const Election election{*this, exists ? nullptr : cellSm.get()};
  const Zyl::String8 current = sysStatus()->macTableUpdater();
  if (current.empty()) return offerVacancy(election, cellSm);

  const Card updater = current == cellSm->name() ? cellSm : flaggedCard(*this);
  if (updater && !macTableUpdaterValidCandidate(election, updater)) {
    dismiss(*sysStatus(), *updater);
    return electSuccessor(election, cellSm);
  }
  // After a restart the updater's machine may be yet to come, but only if its card is still there.
  if (!updater && hasLeft(*this, current)) {
    sysStatus()->macTableUpdaterIs("");
    return electSuccessor(election, cellSm);
  }
  if (updater == cellSm) {
    ZYL_TRACE(corvaneTraceHandle(), 8, "{} is still a good MAC table updater ", current);
    // A card exchanged while no agent ran bears the name, but has never been told.
    cellSm->sandConfig()->macTableUpdaterIs(true);
  }
  ZYL_TRACE(corvaneTraceHandle(), 8, "Sticking with our old hw MAC table updater {}", current);
}

/// The card changes seen before may all have come while the card was still configured, so the
/// updater is struck off when its departure is seen. A card with a machine leaves through that.
void AgentSm::forgetDepartedMacTableUpdater(const Zyl::String8& cellName) {
  if (!sysStatus() || sysStatus()->macTableUpdater() != cellName || !hasLeft(*this, cellName)) {
    return;
  }
  for (const auto& [_, card] : cellSmIterator()) {
    if (card->name() == cellName) return;
  }
  sysStatus()->macTableUpdaterIs("");
  electSuccessor(Election{*this, nullptr}, nullptr);
}

}  // namespace Hardware::Sand
