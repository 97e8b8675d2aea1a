/*
 * Puts cards into the chassis, takes them out and connects them to the agent's machines.
 * insertCard checks the slot and its port budget, then registers the card's config, slice and
 * switchover entries. If the agent is already initialised, it hands the card over at once;
 * otherwise initAgent does so for cards still without a machine. pullCard undoes all of this,
 * retiring the machine before the entries go.
 */
#include "chassis/ByName.h"
#include "chassis/Card.gen.h"
#include "chassis/Chassis.gen.h"
#include "chassis/VcableSimulator.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/SandStatus.gen.h"
#include "zyl/Attributes.h"
#include "zyl/Clock.h"
#include "zyl/Zyl.gen.h"

namespace Host {
namespace {

Zyl::Ptr<Zyl::Dir> descriptionDir(const Chassis& chassis, const Card& linecard) {
  // Goes by the coprocessors on the card, not by its FAP type. The directories are made in
  // Chassis::mount.
  const Zyl::Name kind = linecard.fruConfig()->pandrelConfigs() ? "petra" : "fap";
  return Zyl::dynamicCast<Zyl::Dir>(chassis.fruConfigDir()->entityPtr(kind));
}

}  // namespace

/// The card's chips are of the oldest type that the chassis is set up for.
Zyl::Ptr<Card> Chassis::insertLinecard(U32 slot, U32 faps, U32 portsPerFap) {
  return insertLinecard(slot, faps, portsPerFap, sysStatus()->oldestFapInSystem());
}

Zyl::Ptr<Card> Chassis::insertLinecard(U32 slot, U32 faps, U32 portsPerFap,
                                       Hardware::Sand::FapType fapType) {
  return insertCard(makeLinecard(slot, faps, portsPerFap, fapType));
}

Zyl::Ptr<Card> Chassis::insertFabricCard(U32 slot) { return insertCard(makeFabricCard(slot)); }

Zyl::Ptr<Card> Chassis::insertCard(const Zyl::Ptr<Card>& card) {
  Zyl::requirePresent(card, zylTypeName, "card");
  // This check and the next come before the first change, so a refused card leaves the chassis as
  // it was.
  if (cardHas(card->slotId())) {
    throw Zyl::Exception(Zyl::format("slot {} holds a card already", card->slotId()));
  }
  // Two FAPs with 48 front-panel ports need 2 * 50 = 100. A fabric card has no FAPs, so it needs
  // none.
  const U32 systemPorts = card->fruConfig()->fapConfigs() * card->systemPortsPerFap();
  if (systemPorts > sysFruConfig()->maxGSysportsPerSlot()) {
    throw Zyl::RangeException(Zyl::format("{} needs {} system ports, and a slot has {}",
                                          card->name(), systemPorts,
                                          sysFruConfig()->maxGSysportsPerSlot()));
  }

  cardIs(card);
  card->seatedIs(true);
  const auto config = Hardware::Sand::cellConfigFactory(card->name());
  config->fruConfigIs(card->fruConfig());
  sysSliceConfig()->cellConfigIs(config);
  // The agent looks for slices when a slot changes, so a slice comes and goes ahead of its card.
  if (card->fruConfig()->fapConfigs() > 0) vcableSimulator()->sliceIs(card->name());
  listForSwitchover(*card);
  if (handsOverCards() && agentSm() && byName(agentSm())("initialized").as<bool>()) handOver(*card);
  return card;
}

void Chassis::handOver(Card& card) {
  const auto coprocessors = card.fruConfig()->pandrelConfigs() ? pandrelStatus() : strellStatus();
  const Zyl::GenericIf machine = byName(agentSm())(
      "cellSmIs", card.name(), card.slotId(), card.sandConfig(), card.fruConfig(), card.status(),
      card.copStatusDir(), sysStatus(), coprocessors, card.ip6TcamStatus(), card.sliceInterrupt());
  // Set before the card learns of its machine below, since without one the card reports nothing.
  machine("sandInterruptStatusIs", sandInterruptStatus());
  card.handedOverAtIs(Zyl::now());
  card.cellSmIs(machine.value().as<Zyl::Ptr<PtrInterface>>());
}

void Chassis::handOverCard(U32 slot) {
  const auto early = card(Fru::SlotId(slot));
  if (!early) throw Zyl::Exception(Zyl::format("slot {} holds no card", slot));
  if (!agentSm()) throw Zyl::Exception("the chassis has no agent to hand a card to");
  // Does nothing for a card that has a machine, so a second call does not build another.
  if (!early->cellSm()) handOver(*early);
}

void Chassis::pullCard(U32 slot) {
  const auto pulled = card(Fru::SlotId(slot));
  if (!pulled) throw Zyl::Exception(Zyl::format("slot {} holds no card", slot));
  // Cleared first, so that any device report from here on marks the card's devices down.
  pulled->seatedIs(false);
  vcableSimulator()->sliceDel(pulled->name());
  if (agentSm() && pulled->cellSm()) {
    // The machine is told to prepare while the agent still holds it; cellSmDel then drops it.
    byName(pulled->cellSm())("doPrepareToDie");
    byName(agentSm())("cellSmDel", pulled->slotId());
  }
  unlistForSwitchover(*pulled);
  sysSliceConfig()->cellConfigDel(pulled->name());
  cardDel(pulled->slotId());
}

void Chassis::listForSwitchover(Card& card) {
  if (card.fruConfig()->fapConfigs() == 0) {
    feStatusDir()->entityPtrIs(card.name(), card.status());
    return;
  }
  fapStatusDir()->entityPtrIs(card.name(), card.status());
  descriptionDir(*this, card)->entityPtrIs(card.name(), card.fruConfig());
}

void Chassis::unlistForSwitchover(const Card& card) {
  // Goes through every directory without asking for the kind of card. fruConfig must still hold
  // its coprocessors, or a Petra card would be looked for under "fap".
  descriptionDir(*this, card)->entityPtrDel(card.name());
  fapStatusDir()->entityPtrDel(card.name());
  feStatusDir()->entityPtrDel(card.name());
}

}  // namespace Host
