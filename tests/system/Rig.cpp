/*
 * Sets up the simulated chassis and keeps notes of what its entities can no longer tell later. The
 * port map, the ports a slot and the chip kind are noted before an agent is built or started, and
 * a card's chips and cores before the card is pulled. Later questions are answered from those
 * notes or from the present entities, in some cases depending on the phase. The LAG questions need
 * no notes: they compare the members that the LAG directory lists with the ids that the system
 * status has given out.
 */
#include "system/Rig.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>

#include "cells/CellSm.gen.h"
#include "chassis/ByName.h"
#include "entities/KernelNetworkInfo.gen.h"
#include "entities/Lag.gen.h"
#include "entities/Qos.gen.h"
#include "entities/SandConfig.gen.h"
#include "zyl/Activity.h"
#include "zyl/Singleton.h"

namespace Simulation {
namespace {

// Runs as the initialiser of the first member, so the old singletons are gone before the chassis
// is made.
Zyl::Ptr<SandDmaDriver> freshDriver() {
  Zyl::singletonDelAll();
  Zyl::activityManager().steppedIs(true);
  return Zyl::singleton<SandDmaDriver>();
}

// A port that is not in the list gives the list's size, one past the last place.
size_t placeOf(IntfId port) { return std::ranges::find(allPorts(), port) - allPorts().begin(); }

}  // namespace

// The order matters: slots outside, ports inside. Ethernet4/2 is at place 5, from which 5 / 4 = 1
// gives the second slot and 5 % 4 + 1 = 2 gives the port again.
const Intfs& allPorts() {
  static const Intfs ports = [] {
    Intfs names;
    for (const U32 slot : linecardSlots) {
      for (U32 port = 1; port <= portsPerCard; ++port) {
        names.emplace_back(Zyl::format("Ethernet{}/{}", slot, port));
      }
    }
    return names;
  }();
  return ports;
}

const Intfs& allLags() {
  static const Intfs lags{IntfId("Port-Channel1"), IntfId("Port-Channel2"), IntfId("Port-Channel3"),
                          IntfId("Port-Channel4"), IntfId("Port-Channel5")};
  return lags;
}

// An unknown port has place 12, and 12 / 4 = 3 is past the three slots, so at() throws.
U32 slotOf(IntfId port) { return linecardSlots.at(placeOf(port) / portsPerCard); }

std::vector<U16> systemPortsOf(U32 slot) {
  std::vector<U16> ports(SlotInfo::numSystemPhyPortIds(Fru::SlotId(slot)));
  std::iota(ports.begin(), ports.end(), SlotInfo::firstSystemPhyPortId(Fru::SlotId(slot)).value());
  return ports;
}

bool forwardsNone(const StpState::Ports& ports) {
  static const StpState::Ports nothing;
  return std::memcmp(&ports, &nothing, sizeof ports) == 0;
}

Rig::Rig()
    : driver(freshDriver()),
      chassis(Host::chassisFactory("chassis")),
      status(chassis->sysStatus()) {
  constexpr U32 systemPortsPerSlot = 12;
  status->maxLagsIs(initialMaxLags);
  status->maxMembersPerLagIs(initialMaxMembersPerLag);
  chassis->sysFruConfig()->maxGSysportsPerSlotIs(systemPortsPerSlot);
  chassis->sysCliConfig()->initialFabricMonitoringDelayIs(5);
  chassis->sysCliConfig()->fabricResetDelayAfterProblemIs(2);
  chassis->sysCliConfig()->minFabricResetIntervalIs(20);
  chassis->sysCliConfig()->fabricResetTimeoutIs(10);
  chassis->qosHwStatus()->readyIs(true);
}

// The agent machine is asked for first: without it the phase is stopped, whatever else the chassis
// holds.
Rig::Phase Rig::phase() const {
  if (!chassis->agentSm()) return Phase::stopped;
  return chassis->hwSyncSm() ? Phase::running : Phase::built;
}

/// The start's scan removes the devices of the line cards that have no record yet.
void Rig::noteStart() {
  // Chips left behind last until the next start, so they are forgotten here; the cores left behind
  // stay noted.
  leftByPulledCards_.clear();
  for (const auto& [_, card] : chassis->cardIterator()) {
    if (card->fruConfig()->complete() || card->fruConfig()->fapConfigs() == 0) continue;
    for (const auto& [chip, __] : card->fruConfig()->fapConfigIterator()) {
      // A chip noted at an earlier start gets the card that holds it now.
      removedAtStart_.insert_or_assign(chip, card.get());
    }
  }
}

// Everything is read off the card before chassis->pullCard at the end. An empty slot adds no
// notes.
void Rig::pullCard(U32 slot) {
  const auto card = chassis->card(Fru::SlotId(slot));
  if (card && !card->fruConfig()->complete()) {
    for (const auto& [chip, _] : card->fruConfig()->fapConfigIterator()) {
      leftByPulledCards_.insert(chip);
    }
  }
  const auto machine = card ? Zyl::uncheckedCast<CellSm>(card->cellSm()) : nullptr;
  if (card && !(machine && machine->status())) {
    for (const auto& [_, fap] : card->status()->fapStatusIterator()) {
      // The end is capped at the null id. A chip whose base core is still null therefore adds
      // nothing, while base 10 with 2 cores adds 10 and 11.
      const U32 end =
          std::min<U32>(fap->baseSystemCoreId() + fap->numCores(), SystemCoreId::null().value());
      for (U32 core = fap->baseSystemCoreId(); core < end; ++core) {
        coresLeftByPulledCards_.insert(core);
      }
    }
  }
  chassis->pullCard(slot);
}

bool Rig::deviceRemovedAtStart(const std::string& chip) const {
  const auto found = removedAtStart_.find(chip);
  if (found == removedAtStart_.end()) return false;
  for (const auto& [_, card] : chassis->cardIterator()) {
    // Compares addresses and never follows the noted pointer, as that card may have been pulled
    // since.
    if (card.get() == found->second) return true;
  }
  return false;
}

void Rig::buildAgent() {
  // All notes are taken before the chassis builds the agent, which may change what they record.
  noteStart();
  mapValidWhenBuilt_ = status->portMapValid();
  portsPerSlotWhenBuilt_ = chassis->sysFruConfig()->maxGSysportsPerSlot();
  oldestFapWhenBuilt_ = status->oldestFapInSystem();
  startTime_ = Zyl::now();
  // Stands until initAgent writes a later time.
  initTime_ = startTime_;
  chassis->buildAgent();
}

void Rig::initAgent() {
  initTime_ = Zyl::now();
  chassis->initAgent();
}

void Rig::startAgent() {
  noteStart();
  mapValidWhenBuilt_ = status->portMapValid();
  portsPerSlotWhenBuilt_ = chassis->sysFruConfig()->maxGSysportsPerSlot();
  oldestFapWhenBuilt_ = status->oldestFapInSystem();
  startTime_ = Zyl::now();
  initTime_ = startTime_;
  chassis->startAgent();
}

// The start time outlives its agent, hence the test for the stopped phase.
double Rig::runningFor() const { return phase() == Phase::stopped ? 0 : Zyl::now() - startTime_; }

bool Rig::mapValidWhenBuilt() const {
  return phase() == Phase::stopped ? status->portMapValid() : mapValidWhenBuilt_;
}

void Rig::fabricResetsPerIterationIs(U16 cards) {
  const auto cli = chassis->sysCliConfig();
  const U32 generation = status->fabricResetGenId();
  // The generations differ while a reset is under way; only then does a larger setting have to be
  // remembered.
  if (generation != status->fabricResetGenIdCompleted()) {
    // Lowering 3 to 2 and then to 1 within one reset notes 3 first, and the second call starts
    // from that 3 rather than from the 2 in force.
    const U32 before = largestResetsPerIteration_.first == generation
                           ? largestResetsPerIteration_.second
                           : cli->fabricResetsPerIteration();
    largestResetsPerIteration_ = {generation,
                                  std::max<U32>(before, cli->fabricResetsPerIteration())};
  }
  cli->fabricResetsPerIterationIs(cards);
}

U32 Rig::fabricResetsAtATime() const {
  const U32 now = chassis->sysCliConfig()->fabricResetsPerIteration();
  // A note from another generation is ignored. The present setting is compared too, because a
  // raise is not noted until the next change.
  return largestResetsPerIteration_.first == status->fabricResetGenId()
             ? std::max(now, largestResetsPerIteration_.second)
             : now;
}

bool Rig::standby() const {
  return Host::byName(chassis->corvaneSsoStatus())("standby").as<bool>();
}

void Rig::settle() {
  // The ids are published before the loop runs, so that whatever is due sees them.
  if (standby()) {
    for (const char* topology : topologyNames) publishAsPeer(topology, SwTopoId::min().value());
  }
  Zyl::activityManager().advance(0);
}

SwTopoId Rig::publishAsPeer(const Zyl::Name& topology, U16 firstChoice) {
  if (!chassis->brTopoConfig()->topoConfigHas(topology)) return status->swTopoIdDel(topology);
  if (!status->swTopoIdHas(topology)) {
    // Searches upwards for the first free id: with 1 and 2 taken, a first choice of 1 gives 3.
    std::set<U16> taken;
    for (const auto& [_, id] : status->swTopoIdIterator()) taken.insert(id.value());
    while (taken.contains(firstChoice)) ++firstChoice;
    status->swTopoIdIs(topology, SwTopoId(firstChoice));
  }
  // Nothing was freed, whether the topology had an id already or has just got one.
  return SwTopoId::null();
}

Zyl::Ptr<Host::Card> Rig::cardOf(IntfId port) const {
  return chassis->card(Fru::SlotId(slotOf(port)));
}

bool Rig::isOnReadyCard(IntfId port) const {
  const auto card = cardOf(port);
  return card && card->status()->hwState() == Cell::HwState::ready &&
         card->hasPort(static_cast<U32>(placeOf(port) % portsPerCard) + 1);
}

bool Rig::hasKernelDevice(IntfId intf) const {
  const std::string device = intfDeviceName(intf);
  // Without a dot find() gives npos, and substr then keeps the whole name.
  return chassis->kernelNetworkInfoRoot()->interfaceByNameHas(device.substr(0, device.find('.')));
}

Intfs Rig::membersOf(IntfId lag) const {
  Intfs members;
  if (const auto listed = chassis->ethLagIntfStatusDir()->intfStatus(lag)) {
    for (const auto& [port, _] : listed->memberIterator()) {
      if (!Umbric::PeerEthIntfId::isPeerEthIntfId(port)) members.push_back(port);
    }
  }
  return members;
}

// One port is not enough: either the configuration or the listed members must count at least two,
// without the peer's ports.
bool Rig::wantsHardware(IntfId lag) const {
  U32 configured = 0;
  for (const auto& [port, entry] : chassis->lagConfigDir()->phyIntfIterator()) {
    if (Umbric::PeerEthIntfId::isPeerEthIntfId(port)) continue;
    configured += entry->lag() && entry->lag()->intfId() == lag;
  }
  return configured > 1 || membersOf(lag).size() > 1;
}

/// A LAG that waits for an index claims nothing.
bool Rig::isContested(IntfId port) const {
  U32 claims = 0;
  for (const auto& [lag, listed] : chassis->ethLagIntfStatusDir()->intfStatusIterator()) {
    // Adds 1 only for a LAG that both lists the port and has a place in the system status.
    claims += listed->memberHas(port) && status->lagStatusHas(lag);
  }
  return claims > 1;
}

bool Rig::holdsMemberId(IntfId port) const {
  for (const auto& [_, lag] : status->lagStatusIterator()) {
    if (lag->memberIdHas(port)) return true;
  }
  return false;
}

U32 Rig::maxLags() const { return status->maxLags(); }

U32 Rig::maxMembersPerLag() const { return status->maxMembersPerLag(); }

bool Rig::isFull(IntfId lag) const {
  const auto placed = status->lagStatus(lag);
  if (!placed) return false;
  U32 held = 0;
  // Ids at or above the limit do not count. With a limit of 3, the ids 0, 1 and 5 make 2 held, and
  // one contested member without an id makes the LAG full.
  for (const auto& [_, id] : placed->memberIdIterator()) held += id.value() < maxMembersPerLag();
  for (const IntfId port : membersOf(lag)) held += !placed->memberIdHas(port) && isContested(port);
  return held >= maxMembersPerLag();
}

std::string Rig::memberList(IntfId lag) const {
  std::string list;
  for (const IntfId port : membersOf(lag)) list += Zyl::text(port) + ',';
  return list;
}

}  // namespace Simulation
