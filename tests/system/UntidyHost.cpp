// What another host may do with the agent's start and its cards that ours does not.

#include "agent/AgentSm.gen.h"
#include "chassis/ByName.h"
#include "chassis/VcableSimulator.gen.h"
#include "entities/SandConfig.gen.h"
#include "system/Changes.h"
#include "system/Excuses.h"

namespace Simulation {
namespace {

using Phase = Rig::Phase;

Zyl::Ptr<Host::Card> cardWaiting(const Run& run, Dice& dice) {
  std::vector<Zyl::Ptr<Host::Card>> waiting;
  for (const auto& [_, card] : run.rig.chassis->cardIterator()) {
    if (!card->cellSm()) waiting.push_back(card);
  }
  return waiting.empty() ? nullptr : waiting[dice.below(waiting.size())];
}

}  // namespace

void holdCardsBack(Run& run) {
  run.tell("leave the cards for later, at the start and as they come");
  run.took("starts that leave the cards for later");
  run.rig.chassis->handsOverCardsIs(false);
}

void handOverLate(Run& run, Dice& dice) {
  if (run.rig.phase() != Phase::running || run.rig.chassis->handsOverCards()) return;
  if (limitsAway(run.rig)) return;
  const auto card = cardWaiting(run, dice);
  if (!card) {
    run.tell("hand the cards over as they come again");
    run.rig.chassis->handsOverCardsIs(true);
    return;
  }
  run.tell("hand {} over after the agent is initialised", card->name());
  run.took("cards handed over after the agent is initialised");
  run.rig.chassis->handOverCard(card->slotId().value());
}

void handOverHeldCards(Run& run) {
  if (run.rig.chassis->handsOverCards() || limitsAway(run.rig)) return;
  run.tell("hand over every card held back");
  for (const auto& [slot, card] : run.rig.chassis->cardIterator()) {
    if (!card->cellSm()) run.rig.chassis->handOverCard(slot.value());
  }
  run.rig.chassis->handsOverCardsIs(true);
}

/// A start may end before `doInit`, after a card or two has been handed over.
void abortStart(Run& run, Dice& dice) {
  if (run.rig.phase() != Phase::stopped) return;
  run.buildAgent(/*slowCopier=*/dice.oneIn(2));
  for (const auto& [slot, card] : run.rig.chassis->cardIterator()) {
    if (!dice.oneIn(2)) continue;
    run.tell("hand {} over before the agent is initialised", card->name());
    run.rig.chassis->handOverCard(slot.value());
  }
  run.tell("stop the agent before it is initialised");
  run.took("starts aborted before doInit");
  run.rig.chassis->stopAgent();
}

/// A card whose ports changed while no agent ran may not say so again when it is handed over.
void forgetUnseenPortChange(Run& run, Dice& dice) {
  const auto card = run.rig.chassis->card(Fru::SlotId(dice.pick(linecardSlots)));
  if (!card || !card->portChangeUnseen() || card->cellSm()) return;
  run.tell("{} will not repeat its port changes", card->name());
  run.took("port changes made while no agent ran that a card does not repeat");
  card->portChangeUnseenIs(false);
}

/// The agent's limits may be taken away by name and handed back: meanwhile, the cards handed over
/// that come ready wait for them, and the host holds new cards back, as a card is handed over only
/// to an agent that has its limits.
void takeLimitsAway(Run& run, Dice&) {
  if (run.rig.phase() != Phase::running) return;
  const Zyl::GenericIf agent = Host::byName(run.rig.chassis->agentSm());
  if (limitsAway(run.rig)) {
    run.tell("hand the agent's sysFruConfig back");
    run.took("the agent's limits handed back");
    agent("sysFruConfigIs", run.rig.chassis->sysFruConfig());
  } else {
    run.tell("take the agent's sysFruConfig away, and leave new cards for later");
    run.took("the agent's limits taken away");
    agent("sysFruConfigDel");
    run.rig.chassis->handsOverCardsIs(false);
  }
}

/// The chassis limits may be written in place, within what the rig's cards need: the agent keeps
/// the copy that it took, and the next start takes the new values. The ports a slot move the
/// ranges, so they change only while neither a line card nor the port map holds a range.
void writeLimitsInPlace(Run& run, Dice& dice) {
  const auto limits = run.rig.chassis->sysFruConfig();
  bool linecards = false;
  for (const auto& [_, card] : run.rig.chassis->cardIterator()) {
    linecards |= card->fruConfig()->fapConfigs() > 0;
  }
  const bool mapEmpty =
      run.rig.status->fapIdCount() == 0 && run.rig.status->systemPhyPortIds() == 0;
  if (dice.oneIn(2) && run.rig.phase() == Phase::stopped && !linecards && mapEmpty) {
    const U32 ports = dice.oneIn(2) ? 12 : 16;
    run.tell("write {} ports a slot into sysFruConfig in place", ports);
    run.took("chassis limits written in place: the ports a slot");
    limits->maxGSysportsPerSlotIs(ports);
  } else {
    const U32 last = linecardSlots.back() + dice.below(8);
    run.tell("write {} as the last line card slot into sysFruConfig in place", last);
    run.took("chassis limits written in place: the last line card slot");
    limits->maxLinecardSlotIdIs(Fru::SlotId(last));
  }
}

/// During a rolling fabric reset, or after one that a silent card let time out.
void restartDuringReset(Run& run, Dice&) {
  if (run.rig.phase() != Phase::running) return;
  const bool rolling =
      run.rig.status->fabricResetGenId() != run.rig.status->fabricResetGenIdCompleted();
  bool silent = false;
  for (const U32 slot : fabricSlots) {
    const auto card = run.rig.chassis->card(Fru::SlotId(slot));
    silent |= card && !card->acknowledgesResets() &&
              card->sandConfig()->fabricResetGenId() != card->status()->fabricResetGenId();
  }
  if (!rolling && !silent) return;
  run.tell("restart the agent {}", rolling ? "during a fabric reset" : "after a reset timed out");
  run.took(rolling ? "restarts during a rolling fabric reset"
                   : "restarts after a fabric reset that timed out on a silent card");
  run.rig.chassis->stopAgent();
  run.buildAgent(/*slowCopier=*/false);
  run.initAgent();
}

/// The slices and the forwarding side answer in their own time: one holds its answers back while
/// the others answer.
void answerCablesOutOfOrder(Run& run, Dice& dice) {
  const auto cables = run.rig.chassis->vcableSimulator();
  std::vector<Zyl::Ptr<Host::VcableResponder>> responders{cables->translator()};
  for (const auto& [_, slice] : cables->sliceIterator()) responders.push_back(slice);
  const auto responder = responders[dice.below(responders.size())];
  const std::string name =
      responder == cables->translator()
          ? std::string("the VLAN translation")
          : Zyl::format("{}'s slice",
                        Zyl::GenericIf(Host::byName(responder))("name").as<std::string>());
  run.tell("{} {}", name, responder->stalled() ? "answers again" : "holds its answers back");
  if (!responder->stalled()) run.took("cable requests answered out of order");
  responder->stalledIs(!responder->stalled());
}

void answerHeldCableRequests(Run& run) {
  const auto cables = run.rig.chassis->vcableSimulator();
  bool held = cables->translator()->stalled();
  for (const auto& [_, slice] : cables->sliceIterator()) held |= slice->stalled();
  if (!held) return;
  run.tell("the cable's neighbours answer all that they held back");
  cables->translator()->stalledIs(false);
  for (const auto& [_, slice] : cables->sliceIterator()) slice->stalledIs(false);
}

}  // namespace Simulation
