/*
 * Checks the map between interfaces, system ports, FAPs and cores that the agent builds from the
 * cards' reports. Cards are inserted, made unready, changed and pulled, with the agent running,
 * stopped or only partly started, and the resulting map is compared as "name=system port" lines.
 * The version number serves as a count of completed changes, so many tests check that a sequence
 * costs exactly the expected number of steps. Throughout, the fixture's reader checks that the map
 * is marked invalid before it is altered and is consistent when its version changes. One test
 * compares a restarted agent's whole map with that of a fresh agent.
 */
#include <functional>

#include "cells/CellsTest.h"
#include "chassis/ByName.h"

namespace Hardware::Sand {
namespace {

using PortMapping = CellsTest;
using Sppid = SystemPhyPortId;

// Slot 4 is the second line card slot, so its ids start one slot's share above those of slot 3:
// FAP 0 + 6 = 6, core 0 + 12 = 12 and system port 100 + 192 = 292. Each FAP takes its Ethernet
// ports first and then one port each for OLP and ERP, so FAP 6 has 292 to 295 and FAP 7 has 296 to
// 299.
TEST_F(PortMapping, ALineCardIsMappedAndUnmapped) {
  const Card card = chassis->insertLinecard(4, 2, 2, FapType::jericho);
  const auto config = card->sandConfig();
  EXPECT_EQ(config->numSystemFapIds(), 6U);
  EXPECT_EQ(config->numSystemPhyPortIds(), 192U);
  EXPECT_EQ(config->numSystemCoreIds(), 12U);
  EXPECT_EQ(status->slotInfo("Linecard4"),
            SlotInfo(Fru::SlotId(4), SlotType::slotTypeLinecard, FapType::jericho, FeType::unknown,
                     2, SlotState::mapped, FapId(6), 6, FeId::null(), 0, 1000, 1000));
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet4/1=292", "Ethernet4/2=293", "Ethernet4/3=296",
                                           "Ethernet4/4=297"));
  // The second port of the second FAP. FAP 6 has cores 12 and 13 and FAP 7 has 14 and 15, so core
  // 15 is local core 1.
  const Sppid port(297);
  EXPECT_EQ(status->portMap(port), PortMap(FapId(7), FapPortId(1)));
  EXPECT_EQ(status->coreMap(port), CoreMap(SystemCoreId(15), LocalCoreId(1)));
  EXPECT_EQ(status->systemCoreIdToLocalCoreId(SystemCoreId(15)), LocalCoreId(1));
  EXPECT_EQ(status->olp(FapId(7)), Sppid(298));
  EXPECT_EQ(status->erp(FapId(7)), Sppid(299));
  const auto lagInput = chassis->hwLagInputConfig();
  EXPECT_EQ(lagInput->phyIntfCount(), 4U);
  EXPECT_EQ(lagInput->phyIntf("Ethernet4/4")->lagGroup()->name(), "sand");
  EXPECT_EQ(version(), 1U);

  // Lets time pass so that the times in the slot's record can be told apart: one moves to 1005
  // when the card goes unready, the other stays at 1000.
  Testing::advance(5);
  card->readyIs(false);
  EXPECT_EQ(status->slotInfo("Linecard4"),
            SlotInfo(Fru::SlotId(4), SlotType::slotTypeLinecard, FapType::jericho, FeType::unknown,
                     0, SlotState::notReady, FapId::null(), 0, FeId::null(), 0, 1005, 1000));
  // The counts are summed because a total of zero means that each of them is zero.
  EXPECT_EQ(status->systemPhyPortIds() + status->fapIdCount() + status->erpCount() +
                status->olpCount() + status->ethSpeedCount() + status->coreMapCount() +
                status->primarySerdesCount() + status->statsIngressCounterIdCount() +
                lagInput->phyIntfCount(),
            0U);
  // The name of a FAP and the egress counter id of a port outlive the mapping.
  EXPECT_EQ(status->fapName(FapId(7)), "Linecard4/1");
  EXPECT_TRUE(status->statsEgressCounterIdHas(port));
  EXPECT_EQ(version(), 2U);

  card->readyIs(true);
  // The state is handled a second time on purpose: a card that is already mapped must not cost
  // another version.
  machineOf(card)->handleCellHwState();
  EXPECT_EQ(ethernetPorts().size(), 4U);
  EXPECT_EQ(version(), 3U);

  chassis->pullCard(4);
  EXPECT_EQ(stateOf(card), SlotState::removed);
  EXPECT_EQ(status->slotInfo("Linecard4").cardGenIdTime(), 1005);
  EXPECT_THAT(ethernetPorts(), IsEmpty());
  EXPECT_EQ(version(), 4U);
}

// The speeds are in kbit/s. One that has no name, such as 25,000,000, is published as unknown and
// the port stays mapped, whereas a speed of 0 takes the port out of the map.
TEST_F(PortMapping, OnlyFiveSpeedsHaveANameAndAPortWithoutSpeedLeavesTheMap) {
  using enum Interface::EthSpeed;
  const Card card = chassis->insertLinecard(3, 1, 1);
  for (const auto& [kbps, speed] : {std::pair{100'000U, speed100Mbps},
                                    {1'000'000, speed1Gbps},
                                    {10'000'000, speed10Gbps},
                                    {40'000'000, speed40Gbps},
                                    {100'000'000, speed100Gbps},
                                    {25'000'000, unknown}}) {
    portOf(card, 100)->speedIs(kbps);
    signalChange(card);
    EXPECT_EQ(status->ethSpeed(Sppid(100)), speed);
    EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet3/1=100"));
  }
  portOf(card, 100)->speedIs(0);
  signalChange(card);
  EXPECT_THAT(ethernetPorts(), IsEmpty());
}

TEST_F(PortMapping, LocalRecirculationAndQueuelessPorts) {
  const Card card = chassis->insertLinecard(3, 1, 1);
  // Each port says that it is on core 0, so a different core in the map was put there by the
  // agent.
  const auto add = [&](U32 sppid, const char* name, U32 fapPort, RecircPortType type) {
    const auto port = fapOf(card)->portStatusIs(Sppid(sppid));
    port->intfNameIs(name);
    port->fapPortIdIs(FapPortId(fapPort));
    port->systemCoreIdIs(SystemCoreId(0));
    port->recircPortTypeIs(type);
  };
  add(2, "Cpu", 40, RecircPortType::none);
  add(110, "Flood", 41, RecircPortType::l3Flood);
  add(111, "Recirc", 42, RecircPortType::generic);
  add(2048, "Queueless", 43, RecircPortType::none);
  signalChange(card);

  // System port 2 is local to each card, so it gets the reserved FAP and core id 2047 and not
  // those that it reported. That core is not entered in the core to FAP table.
  EXPECT_EQ(status->portMap(Sppid(2)), PortMap(FapId(2047), FapPortId(40)));
  EXPECT_EQ(status->coreMap(Sppid(2)), CoreMap(SystemCoreId(2047), LocalCoreId(2)));
  EXPECT_FALSE(status->coreIdToFapIdHas(SystemCoreId(2047)));
  // The queueless port 2048 is left out of the map.
  EXPECT_FALSE(status->intfNameHas(Sppid(2048)));
  EXPECT_TRUE(status->l3FloodPort(Sppid(110)));
  EXPECT_FALSE(status->l3FloodPortHas(Sppid(111)));
  // A recirculation port is found by its FAP and its type together.
  EXPECT_EQ(status->recircPort(RecircPort(FapId(0), RecircPortType::generic)), Sppid(111));

  chassis->pullCard(3);
  EXPECT_EQ(status->recircPortCount() + status->recircPortSppidCount() + status->l3FloodPortCount(),
            0U);
}

// Two interfaces swap their system ports and a third gets a new name. During the swap each name is
// still held by the other port, so removing an old entry must not take the new one with it. The
// counts of 3 show that the old name Ethernet3/3 is gone from the side tables as well.
TEST_F(PortMapping, InterfacesThatChangeTheirSystemPortLeaveNothingBehind) {
  const Card card = chassis->insertLinecard(3, 1, 3);
  portOf(card, 100)->intfNameIs("Ethernet3/2");
  portOf(card, 101)->intfNameIs("Ethernet3/1");
  portOf(card, 102)->intfNameIs("Ethernet3/9");
  signalChange(card);
  EXPECT_THAT(ethernetPorts(),
              ElementsAre("Ethernet3/1=101", "Ethernet3/2=100", "Ethernet3/9=102"));
  EXPECT_EQ(status->primarySerdesCount(), 3U);
  EXPECT_EQ(status->ethSpeedCount(), 3U);
  EXPECT_EQ(chassis->hwLagInputConfig()->phyIntfCount(), 3U);
}

TEST_F(PortMapping, APortNamedAfterAnInterfaceOfAnotherSlotIsRefusedUntilItIsRenamed) {
  chassis->insertLinecard(3, 1, 1);
  // Slot 4 has the system ports from 292.
  const Card claimant = chassis->insertLinecard(4, 1, 2);
  const Testing::TraceCapture trace("Corvane/0");
  // System port 293 was Ethernet4/2. It now claims a name that slot 3 holds, so the port is
  // refused and its old name is gone too.
  portOf(claimant, 293)->intfNameIs("Ethernet3/1");
  signalChange(claimant);
  EXPECT_THAT(trace.text(),
              HasSubstr("Linecard4 sppid:293 refused, failed check: systemPhyPortId"));
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet3/1=100", "Ethernet4/1=292"));
  // Mapping the whole card again must come to the same refusal as the single change did.
  claimant->readyIs(false);
  claimant->readyIs(true);
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet3/1=100", "Ethernet4/1=292"));

  portOf(claimant, 293)->intfNameIs("Ethernet4/9");
  signalChange(claimant);
  EXPECT_THAT(ethernetPorts(),
              ElementsAre("Ethernet3/1=100", "Ethernet4/1=292", "Ethernet4/9=293"));
  // The pull must remove only what slot 4 really holds. Ethernet3/1, which it once claimed, stays
  // in the map and in the LAG input.
  chassis->pullCard(4);
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet3/1=100"));
  EXPECT_TRUE(chassis->hwLagInputConfig()->phyIntfHas("Ethernet3/1"));
  EXPECT_TRUE(status->portMapValid());
}

// The same conflict as above, but with the claimant first. While slot 3 is empty the claimant gets
// the interface, and the arrival of the card in slot 3 takes it away again.
TEST_F(PortMapping, AnInterfaceGoesToTheCardThatItNamesWhateverTheOrder) {
  const IntfId contested("Ethernet3/1");
  const auto holder = [&] { return status->systemPhyPortId(contested).value(); };
  // Slot 4 has the system ports from 292.
  const Card claimant = chassis->insertLinecard(4, 1, 2);
  portOf(claimant, 293)->intfNameIs(contested.stringValue());
  signalChange(claimant);
  EXPECT_EQ(holder(), 293);

  const Testing::TraceCapture trace("Corvane/0");
  const Card owner = chassis->insertLinecard(3, 1, 1);
  EXPECT_THAT(trace.text(), HasSubstr("Linecard4 sppid:293 refused"));
  EXPECT_EQ(holder(), 100);
  // The loser's system port is removed from the map entirely, so that no two ports carry one name.
  EXPECT_FALSE(status->intfNameHas(Sppid(293)));

  // While the owner is away the claimant may have it, but it goes back with the owner.
  owner->readyIs(false);
  // No change is signalled here: the owner's leaving is enough to offer the interface to the
  // claimant.
  EXPECT_EQ(holder(), 293);
  signalChange(claimant);
  owner->readyIs(true);
  EXPECT_EQ(holder(), 100);
  // A renewed report by the claimant does not win the interface back from a ready owner.
  signalChange(claimant);
  EXPECT_EQ(holder(), 100);

  chassis->pullCard(4);
  EXPECT_EQ(holder(), 100);
  EXPECT_TRUE(status->portMapValid());
}

// The name points to slot 3, which is empty, so none of the three cards has a better right to it
// and the first to report it keeps it. The system ports are the first of each slot: 292, then 292
// + 192 = 484 and 484 + 192 = 676.
TEST_F(PortMapping, AnInterfaceThatNoCardOwnsGoesToTheNextReadyCardThatReportsIt) {
  const Card first = chassis->insertLinecard(4, 1, 1);
  const Card second = chassis->insertLinecard(5, 1, 1);
  const Card third = chassis->insertLinecard(6, 1, 1);
  for (const auto& [card, sppid] : {std::pair{first, 292U}, {second, 484}, {third, 676}}) {
    portOf(card, sppid)->intfNameIs("Internal3/1");
    signalChange(card);
  }
  // The third card did not hold the interface, so its going unready changes nothing for the first.
  // It also leaves the second as the only ready candidate when the first is pulled.
  third->readyIs(false);
  EXPECT_EQ(status->intfName(Sppid(292)), IntfId("Internal3/1"));

  chassis->pullCard(4);
  EXPECT_EQ(status->systemPhyPortId(IntfId("Internal3/1")), Sppid(484));
  EXPECT_TRUE(status->portMapValid());
}

TEST_F(PortMapping, AVanishedPortDoesNotTakeItsSuccessorsEntriesAlong) {
  const Card card = chassis->insertLinecard(3, 1, 2);
  portOf(card, 100)->recircPortTypeIs(RecircPortType::generic);
  // Maps the card anew, so that the recirculation type set above is in the map before the port is
  // replaced.
  card->readyIs(false);
  card->readyIs(true);

  // Both ports are replaced in place: one under its old name, one under a new name.
  for (const auto& [old, name] : {std::pair{100U, "Ethernet3/7"}, {101U, "Ethernet3/2"}}) {
    // The successor is created before the old port is deleted, because its FAP port and
    // recirculation type are copied from the old one. Ports 100 and 101 become 150 and 151.
    const auto port = fapOf(card)->portStatusIs(Sppid(old + 50));
    port->intfNameIs(name);
    port->portTypeIs(PortType::ethernet);
    port->speedIs(1'000'000);
    port->systemCoreIdIs(SystemCoreId(0));
    port->fapPortIdIs(portOf(card, old)->fapPortId());
    port->recircPortTypeIs(portOf(card, old)->recircPortType());
    fapOf(card)->portStatusDel(Sppid(old));
  }
  signalChange(card);
  // Port 150 shares the recirculation key of port 100, and port 151 the name of port 101. Removing
  // the old ports must therefore check whether an entry still points to them before deleting it.
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet3/2=151", "Ethernet3/7=150"));
  EXPECT_EQ(status->recircPort(RecircPort(FapId(0), RecircPortType::generic)), Sppid(150));
  EXPECT_TRUE(status->primarySerdesHas(IntfId("Ethernet3/2")));
  EXPECT_TRUE(chassis->hwLagInputConfig()->phyIntfHas("Ethernet3/2"));
}

// The system port keeps its number while its name and type change, so its Ethernet entry must go
// and the new name must take over.
TEST_F(PortMapping, AnEthernetPortsIdMayPassToAnotherKindOfPort) {
  const Card card = chassis->insertLinecard(3, 1, 1);
  portOf(card, 100)->intfNameIs("Internal3/1");
  portOf(card, 100)->portTypeIs(PortType::internal);
  signalChange(card);
  EXPECT_THAT(ethernetPorts(), IsEmpty());
  EXPECT_EQ(status->intfName(Sppid(100)), IntfId("Internal3/1"));
}

// A later creation time makes the agent treat the status as new and add the card in full, although
// the slot is already mapped. What the new status lacks must go: the second FAP with its mask bit,
// and the ERP port. Core 0 must stay known through the one port that is left.
TEST_F(PortMapping, ANewerStatusIsAddedInFullOverTheLiveCard) {
  const Card card = chassis->insertLinecard(3, 2, 1);
  // Only the known Ethernet port is left to name the core.
  fapOf(card)->portStatusDel(Sppid(101));
  fapOf(card)->portStatusDel(Sppid(102));
  card->status()->fapStatusDel("Linecard3/1");
  card->status()->creationTimeIs(2000);
  machineOf(card)->handleCellHwState();

  EXPECT_EQ(version(), 2U);
  EXPECT_EQ(status->systemPhyPortIds(), 1U);
  EXPECT_EQ(status->coreIdToFapId(SystemCoreId(0)), FapId(0));
  EXPECT_EQ(status->fapIdCount(), 1U);
  EXPECT_EQ(status->erpCount(), 0U);
  EXPECT_FALSE(status->fapmaskIdSet(FapMaskType::aradFamily).fapId(FapId(1)));
}

TEST_F(PortMapping, TheFirstAddClearsWhatAnInterfaceChangeMappedBeforeIt) {
  const Card card = chassis->insertLinecard(3, 1, 2);
  card->readyIs(false);
  // Without its record the slot looks as if no card had ever been added there, so the next add
  // counts as the first.
  status->slotInfoDel("Linecard3");
  // An interface change is mapped even while the card is not ready, provided that the map is
  // valid.
  signalChange(card);
  ASSERT_EQ(ethernetPorts().size(), 2U);
  // The port goes before the first add, which must therefore clear the slot's old entries and not
  // merely write the ports that still exist.
  card->removePort(1);
  card->readyIs(true);
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet3/2=101"));
}

// The counterpart of the test above: the slot's record is kept here, so the add finds the ports
// mapped and leaves them in place. The versions are one each for the insert, the loss of
// readiness, the signalled change and the return.
TEST_F(PortMapping, AnAddDoesNotClearLivePortsWhileTheMapIsValid) {
  const Card card = chassis->insertLinecard(3, 1, 2);
  card->readyIs(false);
  signalChange(card);
  ASSERT_EQ(status->fapIdCount(), 1U);
  card->readyIs(true);
  EXPECT_EQ(status->fapIdCount(), 1U);
  EXPECT_EQ(ethernetPorts().size(), 2U);
  EXPECT_EQ(version(), 4U);
}

TEST_F(PortMapping, TheClearingStopsAtTheFirstGap) {
  chassis->insertLinecard(3, 4, 1);
  chassis->pullCard(3);
  // The names and types of FAPs 0 to 3 outlive the pull. Taking away the type of FAP 2 makes a gap
  // at which the next add stops clearing, so the name of FAP 1 goes and that of FAP 3 remains.
  status->fapTypeDel(FapId(2));
  chassis->insertLinecard(3, 1, 1);
  EXPECT_FALSE(status->fapNameHas(FapId(1)));
  EXPECT_TRUE(status->fapNameHas(FapId(3)));
}

// A signalled change does not rewrite the counter ids of a port that is already mapped. After a
// start on an invalid map the slot is written again and the egress id becomes 7, but the ingress
// id keeps its first value, 100.
TEST_F(PortMapping, AStaleSlotIsRewrittenButKeepsItsIngressCounters) {
  const Card card = chassis->insertLinecard(3, 1, 1);
  portOf(card, 100)->statsIngressCounterIdIs(StatsIngressCounterId(7));
  portOf(card, 100)->statsEgressCounterIdIs(StatsEgressCounterId(7));
  signalChange(card);
  EXPECT_EQ(status->statsEgressCounterId(Sppid(100)), StatsEgressCounterId(0));

  restartWithInvalidMap();
  EXPECT_EQ(status->statsEgressCounterId(Sppid(100)), StatsEgressCounterId(7));
  EXPECT_EQ(status->statsIngressCounterId(Sppid(100)), StatsIngressCounterId(100));
}

TEST_F(PortMapping, ARestartChangesNothingAndPortsCanStillGo) {
  const Card card = chassis->insertLinecard(3, 1, 3);
  // The map already matches the card, so the restart must not touch it and the version stays at 1.
  chassis->restartAgent();
  EXPECT_EQ(version(), 1U);
  card->removePort(1);
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet3/2=101", "Ethernet3/3=102"));

  chassis->stopAgent();
  // One port goes and another comes back while no agent listens, so the start has to find both
  // differences itself.
  card->removePort(2);
  card->addPort(1);
  chassis->startAgent();
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet3/1=100", "Ethernet3/3=102"));
}

/// Every entry of the port map, and the Ethernet ports that the LAG input offers.
Lines portMapOf(const Host::Chassis& chassis) {
  const Status& map = *chassis.sysStatus();
  Lines lines{Zyl::format("portMapValid {}", map.portMapValid())};
  // Puts the collection's name in front of each entry, so that equal keys in different collections
  // remain distinct.
  const auto add = [&](const char* collection, auto entries) {
    for (const auto& [key, value] : entries) {
      lines.push_back(Zyl::format("{} {}={}", collection, key, value));
    }
  };
  add("fapId", map.fapIdIterator());
  add("fapName", map.fapNameIterator());
  add("fapType", map.fapTypeIterator());
  add("fapRevision", map.fapRevisionIterator());
  add("fapNumCores", map.fapNumCoresIterator());
  add("erp", map.erpIterator());
  add("olp", map.olpIterator());
  add("coreIdToFapId", map.coreIdToFapIdIterator());
  add("systemCoreIdToLocalCoreId", map.systemCoreIdToLocalCoreIdIterator());
  add("systemPhyPortId", map.systemPhyPortIdIterator());
  add("ethSpeed", map.ethSpeedIterator());
  add("intfName", map.intfNameIterator());
  add("l3FloodPort", map.l3FloodPortIterator());
  add("recircPort", map.recircPortIterator());
  add("recircPortSppid", map.recircPortSppidIterator());
  add("portMap", map.portMapIterator());
  add("coreMap", map.coreMapIterator());
  add("portMapToIntfId", map.portMapToIntfIdIterator());
  add("statsIngressCounterId", map.statsIngressCounterIdIterator());
  // An egress counter id outlives its port.
  for (const auto& [sppid, id] : map.statsEgressCounterIdIterator()) {
    if (!map.intfNameHas(sppid)) continue;
    lines.push_back(Zyl::format("statsEgressCounterId {}={}", sppid, id));
  }
  add("primarySerdes", map.primarySerdesIterator());
  for (const auto& [name, _] : chassis.hwLagInputConfig()->phyIntfIterator()) {
    lines.push_back(Zyl::format("phyIntf {}", name));
  }
  return lines;
}

// Runs each change twice, with the card's mark for an unseen port change set and not set, because
// the result must not depend on it.
TEST_F(PortMapping, PortsChangedWhileNoAgentRanAreMappedAsAFreshAgentMapsThem) {
  const auto rename = [](const Card& card, const char* first, const char* second) {
    portOf(card, 100)->intfNameIs(first);
    portOf(card, 101)->intfNameIs(second);
  };
  const std::vector<std::pair<const char*, std::function<void(const Card&)>>> changes{
      {"swapped", [&](const Card& card) { rename(card, "Ethernet3/2", "Ethernet3/1"); }},
      {"renamed", [&](const Card& card) { rename(card, "Ethernet3/7", "Ethernet3/8"); }},
      {"faster", [](const Card& card) { portOf(card, 100)->speedIs(40'000'000); }},
      {"one gone", [](const Card& card) { card->removePort(3); }}};
  for (const auto& [what, change] : changes) {
    for (const bool saysSoAgain : {true, false}) {
      SCOPED_TRACE(Zyl::format("{}, told again: {}", what, saysSoAgain));
      const Card card = chassis->insertLinecard(3, 1, 3);
      chassis->stopAgent();
      change(card);
      signalChange(card);
      card->portChangeUnseenIs(saysSoAgain);
      chassis->startAgent();
      // Read before the agent stops, so the lines show the map as the restarted agent left it.
      const Lines restarted = portMapOf(*chassis);
      chassis->stopAgent();
      // Collected here because the singletons are deleted next: whatever the first agent raised
      // must be known before its surroundings go.
      EXPECT_THAT(Testing::takeEscapedExceptions(), IsEmpty());
      EXPECT_THAT(Testing::takeVerificationFailures(), IsEmpty());

      // A fresh agent over a fresh driver and fresh system entities, given the same card.
      Zyl::singletonDelAll();
      const auto fresh = Host::chassisFactory("fresh");
      // The fresh map gets a reader of its own, so its steps are checked for consistency as well.
      const PortMapReader freshReader(fresh->sysStatus());
      fresh->startAgent();
      fresh->insertCard(card);
      EXPECT_THAT(restarted, testing::ContainerEq(portMapOf(*fresh)));
      fresh->stopAgent();

      // Pulled while the agent is stopped, so the start clears slot 3 and the next pass begins
      // with an empty one.
      chassis->pullCard(3);
      chassis->startAgent();
    }
  }
}

TEST_F(PortMapping, AStartRemovesPulledAndHalfAddedCardsInOneChange) {
  const Card pulled = chassis->insertLinecard(3, 1, 1);
  const Card halfAdded = chassis->insertLinecard(4, 1, 1);
  chassis->insertLinecard(5, 1, 1);
  chassis->stopAgent();
  chassis->pullCard(3);
  halfAdded->readyIs(false);
  // Rewrites the record by hand to look like that of an agent that stopped halfway: the slot says
  // not ready while its ports are still in the map.
  SlotInfo record = status->slotInfo("Linecard4");
  record.slotStateIs(SlotState::notReady);
  status->slotInfoIs("Linecard4", record);

  chassis->startAgent();
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet5/1=484"));
  EXPECT_EQ(stateOf(pulled), SlotState::removed);
  EXPECT_EQ(stateOf(halfAdded), SlotState::removed);
  // Three inserts make version 3. The start removes both slots in a single step and reaches 4.
  EXPECT_EQ(version(), 4U);
}

// A start on an invalid map cannot rely on any slot's old entries, so validity returns only when
// each stale slot has been added again or pulled. Slots 4 and 5 are not ready at the start and
// hold it back one after the other.
TEST_F(PortMapping, TheMapStaysInvalidUntilTheLastStaleSlotIsAddedOrPulled) {
  const Card ready = chassis->insertLinecard(3, 1, 2);
  const Card late = chassis->insertLinecard(4, 1, 1);
  const Card dead = chassis->insertLinecard(5, 1, 1);
  late->readyIs(false);
  dead->readyIs(false);
  const U32 before = version();

  restartWithInvalidMap();
  // An unready card's change is not mapped while the map is invalid, whereas the ready card's lost
  // port is removed at once.
  signalChange(late);
  ready->removePort(2);
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet3/1=100"));
  late->readyIs(true);
  EXPECT_FALSE(status->portMapValid());

  chassis->pullCard(5);
  EXPECT_TRUE(status->portMapValid());
  // However many changes were made in between, becoming valid again counts as one version.
  EXPECT_EQ(version(), before + 1);
}

TEST_F(PortMapping, ACardHandedOverEarlyLeavesTheStartToFindWhatAnInvalidMapHolds) {
  const Card early = chassis->insertLinecard(3, 1, 2);
  const Card late = chassis->insertLinecard(4, 1, 2);
  chassis->stopAgent();
  // Left invalid by hand, as if the last agent had been interrupted, so the next start has to go
  // through the slots again.
  status->portMapValidIs(false);
  // The last agent stopped before it heard that a port went; another went while none ran.
  fapOf(late)->portStatusDel(Sppid(293));
  early->removePort(2);
  const U32 before = version();

  // However many starts abort after an early card, only a start's review declares the map valid.
  for (int aborted = 0; aborted < 2; ++aborted) {
    chassis->buildAgent();
    // The early card alone must neither validate the map nor raise the version, because slot 4 has
    // not been looked at yet.
    chassis->handOverCard(3);
    EXPECT_FALSE(status->portMapValid());
    EXPECT_EQ(version(), before);
    chassis->stopAgent();
  }
  chassis->buildAgent();
  chassis->handOverCard(3);
  // The review now runs with slot 3 already handed over. It must still find the port that slot 4
  // lost, in the map and in the LAG input alike.
  chassis->initAgent();
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet3/1=100", "Ethernet4/1=292"));
  EXPECT_FALSE(chassis->hwLagInputConfig()->phyIntfHas("Ethernet4/2"));
  EXPECT_TRUE(status->portMapValid());
}

// After initialization the agent knows the slots but has no machine for a card until the
// hand-over, so the pull must be handled without one. This has to work whether the map was valid
// at the start or not.
TEST_F(PortMapping, ACardPulledAfterTheStartBeforeItsHandOverLeavesTheMap) {
  for (const bool validAtStart : {true, false}) {
    SCOPED_TRACE(validAtStart);
    chassis->insertLinecard(3, 1, 2);
    chassis->insertLinecard(4, 1, 1);
    chassis->stopAgent();
    status->portMapValidIs(validAtStart);
    const U32 before = version();
    chassis->buildAgent();
    Host::byName(agent())("doInit");

    chassis->pullCard(3);
    EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet4/1=292"));
    // One FAP and one ERP port are left, both from slot 4.
    EXPECT_EQ(status->fapIdCount() + status->erpCount(), 2U);
    EXPECT_EQ(chassis->hwLagInputConfig()->phyIntfCount(), 1U);
    EXPECT_EQ(status->slotInfo("Linecard3").slotState(), SlotState::removed);
    // The pull leaves validity as it was: a valid map is valid again afterwards, and an invalid
    // one waits for slot 4.
    EXPECT_EQ(status->portMapValid(), validAtStart);
    chassis->handOverCard(4);
    EXPECT_TRUE(status->portMapValid());
    // One step in either case. With a valid map the pull takes it; otherwise it comes with the
    // hand-over that makes the map valid, since the version changes only then.
    EXPECT_EQ(version(), before + 1);
    chassis->stopAgent();
    chassis->pullCard(4);
    chassis->startAgent();
  }
}

TEST_F(PortMapping, AStartClearsWhatAnUnreadyCardPulledWhileNoAgentRanHadMapped) {
  const Card card = chassis->insertLinecard(3, 1, 2);
  chassis->insertLinecard(4, 1, 1);
  card->readyIs(false);
  // Maps the unready card again, so the slot's record says not ready while its entries exist. The
  // start must therefore go by what the map holds and not by the record alone.
  signalChange(card);
  ASSERT_EQ(status->fapIdCount(), 2U);
  const U32 before = version();

  chassis->stopAgent();
  chassis->pullCard(3);
  chassis->startAgent();
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet4/1=292"));
  EXPECT_EQ(status->fapIdCount() + status->erpCount(), 2U);
  EXPECT_EQ(chassis->hwLagInputConfig()->phyIntfCount(), 1U);
  EXPECT_TRUE(status->portMapValid());
  EXPECT_EQ(version(), before + 1);
}

// The first pull finds nothing in the map and leaves the version at 2, after the insert and the
// loss of readiness. The second card adds an insert, a loss of readiness and a signalled change,
// which makes 5, and its pull has entries to remove and makes 6.
TEST_F(PortMapping, PullingAnUnmappedCardChangesTheMapOnlyIfItLeftSomething) {
  chassis->insertLinecard(3, 1, 1)->readyIs(false);
  chassis->pullCard(3);
  EXPECT_EQ(version(), 2U);

  const Card card = chassis->insertLinecard(3, 1, 1);
  card->readyIs(false);
  signalChange(card);
  // The Ethernet port and the OLP and ERP ports of the single FAP.
  ASSERT_EQ(status->systemPhyPortIds(), 3U);
  chassis->pullCard(3);
  EXPECT_EQ(status->systemPhyPortIds() + status->fapIdCount() + status->erpCount(), 0U);
  EXPECT_TRUE(status->portMapValid());
  EXPECT_EQ(version(), 6U);
}

TEST_F(PortMapping, EachFapIsInTheMasksOfItsChipAndFamily) {
  using enum FapMaskType;
  chassis->insertLinecard(3, 1, 1, FapType::petraB);
  chassis->insertLinecard(4, 1, 1, FapType::jericho);
  const Card card = chassis->insertLinecard(5, 2, 1, FapType::arad);
  // The revision is changed while the card is unready, so that the next add sorts the FAP by its
  // new value.
  card->readyIs(false);
  fapOf(card, 1)->fapRevisionIs(FapRevision(2, 0));
  card->readyIs(true);

  // Only masks that have members get a key here, so an empty mask does not disturb the comparison.
  std::map<FapMaskType, std::vector<U16>> masks;
  for (const auto& [type, faps] : status->fapmaskIdSetIterator()) {
    for (const auto& [id, _] : faps.memberIterator()) masks[type].push_back(id.value());
  }
  // Slots 3, 4 and 5 start at FAPs 0, 6 and 12. FAP 13 has revision 2 and so moves from the plain
  // arad mask to the one for that revision, but both FAPs stay in the family's mask.
  EXPECT_EQ(masks, (decltype(masks){{petra, {0}},
                                    {petraFamily, {0}},
                                    {jericho, {6}},
                                    {jerichoFamily, {6}},
                                    {arad, {12}},
                                    {aradRevision2, {13}},
                                    {aradFamily, {12, 13}}}));

  const auto before = status->fapmaskIdSet(aradFamily);
  // No card has FAP 50, so the request to add it must leave the mask unchanged.
  agent()->doUpdateFapInFapmaskIdSet(FapId(50), true);
  EXPECT_EQ(status->fapmaskIdSet(aradFamily), before);
}

}  // namespace
}  // namespace Hardware::Sand
