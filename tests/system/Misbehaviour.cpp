// A card's own agent may publish what it should not. Nothing of the other cards may change for it,
// and it can still be pulled.

#include "system/Changes.h"

namespace Simulation {
namespace {

/// A front-panel port of the card's first FAP.
Zyl::Ptr<Cell::SysPortStatus> somePort(const Host::Card& card, Dice& dice) {
  const auto fap = card.status()->fapStatus(card.name() + "/0");
  if (!fap) return nullptr;
  U32 place = dice.below(card.portsPerFap());
  for (const auto& [_, port] : fap->portStatusIterator()) {
    if (port->portType() == PortType::ethernet && place-- == 0) return port;
  }
  return nullptr;
}

/// One that the port map gives another card now.
void takeAnotherCardsName(Run& run, Dice& dice, Host::Card& card) {
  const IntfId taken(
      Zyl::format("Ethernet{}/{}", dice.pick(linecardSlots), 1 + dice.below(portsPerCard)));
  const auto port = somePort(card, dice);
  if (!run.rig.status->systemPhyPortIdHas(taken) || slotOf(taken) == card.slotId().value() ||
      !port) {
    return;
  }
  run.tell("{} names its system port {} {}", card.name(), port->systemPhyPortId(), taken);
  run.took("cards that name a port after another card's interface");
  port->intfNameIs(taken.stringValue());
  if (card.cellSm() && card.ready()) card.status()->interfacesChangedGenIdInc(1);
}

/// In place, as a card that restarts its chips would.
void reportCoresPastTheRange(Run& run, Host::Card& card) {
  const auto fap = card.status()->fapStatus(card.name() + "/0");
  run.tell("{} reports the cores of {} from {}", card.name(), fap->name(),
           SystemCoreId::null().value());
  run.took("cards that report cores past the range");
  // The card's going then takes only the cores it reports, and its old ones keep their entries,
  // which its ports may still have the links-up passes write.
  const Zyl::Ptr<Status> status = run.rig.status;
  const auto chassis = run.rig.chassis;
  const Fru::SlotId slot = card.slotId();
  const U32 end =
      std::min<U32>(fap->baseSystemCoreId() + fap->numCores(), SystemCoreId::null().value());
  for (U32 core = fap->baseSystemCoreId(); core < end; ++core) {
    const auto kept = [status, chassis, slot, core] {
      return chassis->cardHas(slot) || status->fapVoqSchedBandwidth(SystemCoreId(core)) != 0;
    };
    run.judge.grantWhile(coreKeepsFloor, kept, core);
  }
  fap->numCoresIs(Constants::maxCoresPerFap());
  fap->baseSystemCoreIdIs(SystemCoreId::null().value());
}

}  // namespace

void misbehave(Run& run, Dice& dice) {
  const auto card = run.rig.chassis->card(Fru::SlotId(dice.pick(linecardSlots)));
  if (!card || !card->status()->portMapComplete()) return;
  const size_t told = run.story.size();
  !dice.oneIn(3) ? takeAnotherCardsName(run, dice, *card) : reportCoresPastTheRange(run, *card);
  if (run.story.size() == told) return;
  run.misbehaving.insert(card->slotId().value());
}

void pullMisbehavingCards(Run& run) {
  for (const U32 slot : std::exchange(run.misbehaving, {})) {
    if (!run.rig.chassis->cardHas(Fru::SlotId(slot))) continue;
    run.tell("pull Linecard{}, which published what it should not", slot);
    run.rig.pullCard(slot);
    run.noteSlotChanges();
  }
}

}  // namespace Simulation
