#include <algorithm>
#include <string>
#include <vector>

#include "chassis/ByName.h"
#include "entities/Interrupts.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/Stage.gen.h"
#include "system/Checks.h"
#include "system/Excuses.h"
#include "zyl/Singleton.h"

namespace Simulation {
namespace {

bool isReady(const Host::Card& card) { return card.status()->hwState() == Cell::HwState::ready; }

void checkValidity(const Rig& rig, Judge& judge) {
  const bool valid = rig.status->portMapValid();
  bool anyReady = false;
  bool awaited = false;
  for (const auto& [slot, card] : rig.chassis->cardIterator()) {
    anyReady |= isReady(*card);
    awaited |= !valid && !isReady(*card) && judge.plead(awaitsCard, slot);
    awaited |= !valid && (judge.plead(awaitsCard) || judge.plead(awaitsCard, slot)) &&
               judge.plead(waitsForLimits, slot);
  }
  awaited |= !valid && !anyReady && judge.plead(awaitsCard);
  judge.expect("the port map is valid", valid).unlessNow(awaitsCard, awaited).about("it is not");
}

void checkBothDirections(const Status& status, Judge& judge) {
  constexpr std::string_view rule = "the port map agrees with itself";
  for (const auto& [intf, sysPort] : status.systemPhyPortIdIterator()) {
    judge.expect(rule, status.intfName(sysPort) == intf && status.portMapHas(sysPort))
        .about("{} is on {}", intf, sysPort);
  }
  for (const auto& [sysPort, intf] : status.intfNameIterator()) {
    judge.expect(rule, status.systemPhyPortId(intf) == sysPort)
        .about("{} serves {}", sysPort, intf);
  }
  for (const auto& [sysPort, place] : status.portMapIterator()) {
    judge.expect(rule, status.systemPhyPortId(status.portMapToIntfId(place)) == sysPort)
        .about("{} is at {}", sysPort, place);
  }
  for (const auto& [place, intf] : status.portMapToIntfIdIterator()) {
    judge.expect(rule, status.portMap(status.systemPhyPortId(intf)) == place)
        .about("{} holds {}", place, intf);
  }
  for (const auto& [name, id] : status.fapIdIterator()) {
    judge.expect(rule, status.fapName(id) == name).about("{} is FAP {}", name, id);
  }
}

void checkFap(const Status& status, Judge& judge, const Cell::FapStatus& fap, bool waits) {
  const FapId id = fap.systemFapId();
  judge
      .expect("the port map holds a ready card's FAP",
              status.fapId(fap.name()) == id && status.fapType(id) == fap.fapType())
      .unlessNow(waitsForLimits, waits)
      .about("{}", fap.name());
  for (const auto& [sysPort, port] : fap.portStatusIterator()) {
    const bool held = status.systemPhyPortId(IntfId(port->intfName())) == sysPort &&
                      status.portMap(sysPort) == PortMap(id, port->fapPortId()) &&
                      status.coreMap(sysPort).systemCoreId() == port->systemCoreId() &&
                      status.coreIdToFapId(port->systemCoreId()) == id;
    judge.expect("the port map holds a ready card's port", held)
        .unlessNow(waitsForLimits, waits)
        .about("{} on {}", port->intfName(), sysPort);
  }
}

bool canUpdateMacTable(const Host::Card& card) {
  return card.fruConfig()->fapConfigs() > 0 && isReady(card) &&
         card.status()->operatingMode() == Cell::OperatingMode::normal;
}

}  // namespace

/// A card that comes ready under its machine points each of its chips at its own slice's interrupt;
/// one ready when its machine was made waits for its next ready.
void checkInterruptEntries(const Rig& rig, Judge& judge) {
  for (const auto& [slot, card] : rig.chassis->cardIterator()) {
    if (!card->cellSm() || !isReady(*card) || card->readyAt() <= card->handedOverAt()) continue;
    if (Host::byName(card->cellSm())("heldBack").as<bool>()) continue;
    const auto check = [&](const Zyl::Name& chip) {
      const auto entry = rig.chassis->sandInterruptStatus()->sandInterrupt(chip);
      judge
          .expect("a card that came ready has its own slice's interrupt entries",
                  entry && entry->interrupt() == card->sliceInterrupt()->sandInterrupt(chip))
          .about("{} {}", chip, entry ? "points elsewhere" : "has none");
    };
    for (const auto& [chip, _] : card->status()->fapStatusIterator()) check(chip);
    for (const auto& [chip, _] : card->status()->feStatusIterator()) check(chip);
  }
}

/// A switchover's normal stage waits for the cards' shadow syncs until its deadline, and no longer.
void checkSwitchoverDeadline(const Rig& rig, Judge& judge) {
  const auto machine = rig.chassis->hwSyncSm();
  if (!machine || rig.phase() != Rig::Phase::running) return;
  const double deadline = Host::byName(machine)("stageExpiry").as<double>();
  if (deadline == 0 || Zyl::now() < deadline) return;
  const auto agent = rig.chassis->switchoverAgentConfig()->agent("ForwardingAgent");
  const auto normal = agent ? agent->stage("HwSyncWaitNormal") : nullptr;
  judge
      .expect("the normal switchover stage completes at its deadline",
              normal && normal->complete("default"))
      .about("it is not complete {} s after its deadline", Zyl::now() - deadline);
}

/// A card's own agent publishes its chips once it has its ranges.
void checkCardsTakenIn(const Rig& rig, Judge& judge) {
  for (const auto& [slot, card] : rig.chassis->cardIterator()) {
    if (!card->ready() || !card->cellSm() || !card->fruConfig()->complete()) continue;
    judge.expect("a card that is ready gets its ranges", card->sandConfig()->complete())
        .unless(waitsForLimits, slot)
        .about("{}", card->name());
  }
}

void checkPortMap(const Rig& rig, Judge& judge) {
  const auto limits = Zyl::singleton<SystemLimits>()->sysFruConfig();
  judge
      .expect("the slots' ranges follow the limits that the agent was built with",
              limits && limits->maxGSysportsPerSlot() == rig.portsPerSlotWhenBuilt())
      .about("{} ports a slot for {}", limits ? limits->maxGSysportsPerSlot() : 0,
             rig.portsPerSlotWhenBuilt());
  checkCardsTakenIn(rig, judge);
  checkInterruptEntries(rig, judge);
  checkSwitchoverDeadline(rig, judge);
  checkValidity(rig, judge);
  if (!rig.status->portMapValid()) return;
  checkBothDirections(*rig.status, judge);
  U32 faps = 0;
  U32 ports = 0;
  for (const auto& [slot, card] : rig.chassis->cardIterator()) {
    // A waiting card holds in the map what it held before, if anything.
    if (judge.plead(waitsForLimits, slot)) {
      for (const auto& [name, _] : rig.status->fapIdIterator())
        faps += std::string_view(name).starts_with(card->name() + '/');
      for (const U16 sysPort : systemPortsOf(slot.value()))
        ports += rig.status->intfNameHas(SystemPhyPortId(sysPort));
    }
    if (!isReady(*card)) continue;
    for (const auto& [name, fap] : card->status()->fapStatusIterator()) {
      checkFap(*rig.status, judge, *fap, judge.plead(waitsForLimits, slot));
      if (judge.plead(waitsForLimits, slot)) continue;
      ++faps;
      ports += fap->portStatusCount();
    }
  }
  judge
      .expect("the port map holds nothing else",
              rig.status->fapIdCount() == faps && rig.status->systemPhyPortIds() == ports)
      .about("{} FAPs for {}, {} ports for {}", rig.status->fapIdCount(), faps,
             rig.status->systemPhyPortIds(), ports);
}

/// A port that lost its interface to another card's port, and so holds nothing, gets the
/// interface once no other port holds it. A port whose new name the agent has not heard of still
/// holds its old interface, or, if it held none, waits under the name that it was refused.
void checkRefusedPortsRetried(const Rig& rig, Judge& judge, const Host::Card& card) {
  for (const auto& [name, fap] : card.status()->fapStatusIterator()) {
    if (rig.status->fapId(fap->name()) != fap->systemFapId()) continue;  // refused whole
    for (const auto& [sysPort, port] : fap->portStatusIterator()) {
      if (port->portType() != PortType::ethernet || rig.status->intfNameHas(sysPort)) continue;
      const IntfId intf(port->intfName());
      judge
          .expect("a port gets its interface once no other card's port holds it",
                  !rig.status->systemPhyPortId(intf).isNull())
          .unless(waitsForLimits, card.slotId())
          .unless(waitsForLimits, card.slotId().value(), sysPort.value())
          .about("{} on {} of {}", intf, sysPort, card.name());
    }
  }
}

void checkPortMapBeside(const Rig& rig, Judge& judge, const std::set<U32>& misbehaving) {
  checkCardsTakenIn(rig, judge);
  if (!rig.status->portMapValid()) return;
  checkBothDirections(*rig.status, judge);
  for (const auto& [slot, card] : rig.chassis->cardIterator()) {
    if (!isReady(*card)) continue;
    if (misbehaving.contains(slot.value())) {
      if (card->cellSm()) checkRefusedPortsRetried(rig, judge, *card);
      continue;
    }
    for (const auto& [name, fap] : card->status()->fapStatusIterator()) {
      checkFap(*rig.status, judge, *fap, judge.plead(waitsForLimits, slot));
    }
  }
}

/// Whether the agent that asked `other` held `late`, asked before it, at the time: a reset cannot
/// see a card that is not handed over yet, and one that an earlier agent asked can come late.
bool heldWhenAsked(const FabricWatch& watch, const Host::Card& late, const Host::Card& other) {
  const double asked = other.sandConfig()->fabricResetStartTime();
  double asker = -1;
  for (const auto& held : watch.held) {
    if (held.built <= asked) asker = std::max(asker, held.built);
  }
  return std::ranges::any_of(watch.held, [&](const FabricWatch::Holding& held) {
    return held.built == asker && held.slot == late.slotId().value() && held.handedOver <= asked;
  });
}

/// A reset asks so many fabric cards at a time, whatever restarts come in between. A silent card
/// stays asked until the reset's time is up, and a card that an agent configures for the first time
/// after the reset began starts out asked. A card asked before another, and not yet handed over to
/// the agent that asked the other, is not counted: that agent could not know of it.
void checkFabricResets(const Rig& rig, Judge& judge, FabricWatch& watch) {
  watchFabricCardsHeld(rig, watch);
  const U32 generation = rig.status->fabricResetGenId();
  if (generation == rig.status->fabricResetGenIdCompleted()) return;
  std::vector<const Host::Card*> outstanding;
  const double began = rig.status->fabricResetLastOccurred();
  for (const U32 slot : fabricSlots) {
    const auto card = rig.chassis->card(Fru::SlotId(slot));
    if (!card || card->configuredAt() < 0 || card->configuredAt() >= began) continue;
    if (card->sandConfig()->fabricResetGenId() != generation ||
        card->status()->fabricResetGenId() == generation)
      continue;
    outstanding.push_back(card.get());
  }
  U32 asked = 0;
  std::string cards;
  for (const Host::Card* card : outstanding) {
    cards += card->name() + ' ';
    const double at = card->sandConfig()->fabricResetStartTime();
    const bool unseen = std::ranges::any_of(outstanding, [&](const Host::Card* other) {
      return at < other->sandConfig()->fabricResetStartTime() &&
             !heldWhenAsked(watch, *card, *other);
    });
    if (!unseen) ++asked;
  }
  // The count is compared after a card is counted, so no limit asks fewer than one.
  const U32 most = std::max<U32>(1, rig.fabricResetsAtATime());
  judge.expect("at most so many fabric cards are asked to reset at a time", asked <= most)
      .about("{}of {}", cards, most);
}

void checkMacTableUpdater(const Rig& rig, Judge& judge) {
  const Zyl::String8 named = rig.status->macTableUpdater();
  Zyl::String8 flagged;
  bool anyLinecard = false;
  bool anyCapable = false;
  bool namedWaits = false;
  for (const auto& [slot, card] : rig.chassis->cardIterator()) {
    namedWaits |= card->name() == named && !card->cellSm() && judge.plead(waitsForLimits, slot);
    anyLinecard |= card->fruConfig()->fapConfigs() > 0;
    const bool waits = judge.plead(waitsForLimits, slot);
    anyCapable |= canUpdateMacTable(*card) && !waits;
    if (!card->sandConfig()->macTableUpdater()) continue;
    judge.expect("one card at most updates the MAC table", flagged.empty())
        .about("{} and {}", flagged, card->name());
    judge.expect("the MAC table updater is up to it", canUpdateMacTable(*card))
        .unlessNow(waitsForLimits, waits && !card->cellSm())
        .about("{}", card->name());
    flagged = card->name();
  }
  judge.expect("the status names the MAC table updater", named == flagged)
      .unlessNow(updaterPulledUnseen, !anyLinecard && judge.plead(updaterPulledUnseen, named))
      .unlessNow(waitsForLimits, namedWaits && flagged.empty())
      .about("'{}' for '{}'", named, flagged);
  if (anyCapable) {
    judge.expect("the MAC table has an updater if a card can be", !flagged.empty())
        .unlessNow(waitsForLimits, namedWaits)
        .about("none");
  }
}

}  // namespace Simulation
