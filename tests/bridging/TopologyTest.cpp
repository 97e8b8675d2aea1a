/*
 * Checks how spanning-tree topologies, their VLANs and their port states end up in the switch
 * driver, mostly by comparing the exact driver calls that a change causes. Topologies covers the
 * handing out of topology ids across restarts, role changes and exhaustion. PortStates adds a
 * topology "A" ahead of the start, so that it gets id 1, and follows ports as they join LAGs,
 * leave them or lose their system ports. Changes go in through the chassis, the LAG helpers or the
 * published status. advance(0) lets pending work run and comes before each look at the
 * verification failures.
 */
#include "Allocations.h"
#include "BridgingTest.h"
#include "bridging/LagStatusCollection.gen.h"
#include "bridging/Topology.gen.h"
#include "types/CorvaneSsoStatus.gen.h"
#include "types/LagStatusDir.gen.h"

namespace Testing {
namespace {

using namespace Hardware::Sand;
using Bridging::VlanId;
using Bridging::Topology::PortState;
using testing::ElementsAre;
using testing::IsEmpty;

class Topologies : public BridgingTest {
 protected:
  void standbyIs(bool standby) {
    Zyl::uncheckedCast<CorvaneSsoStatus>(chassis->corvaneSsoStatus())->standbyIs(standby);
  }

  int id(const Zyl::Name& topology) const { return status->swTopoId(topology).value(); }

  Lines stateCallsOf(const std::function<void()>& change) const {
    return callsOf("sandDmaTopoPortStateSet", change);
  }

  // The third argument tells the two kinds of call apart. With true and port 0 the driver resets a
  // whole topology, while write() passes false and names one system port.
  static std::string reset(int topoId) {
    return Zyl::format("sandDmaTopoPortStateSet({}, 0, true, false)", topoId);
  }

  static std::string write(U16 sysPort, bool forwarding, int topoId = 1) {
    return Zyl::format("sandDmaTopoPortStateSet({}, {}, false, {})", topoId, sysPort,
                       forwarding ? "true" : "false");
  }

  const Zyl::Ptr<Host::StpAgent> stp = chassis->stpAgent();
};

// B has a published id but no topology, so its id 3 is reset and freed, while A keeps 2 and C
// takes 1 from the head of the queue. When C goes, its 1 joins the tail, which is why D gets 3
// rather than 1.
TEST_F(Topologies, TheStartKeepsPublishedIdsAndFreesOrphans) {
  status->swTopoIdIs("A", SwTopoId(2));
  status->swTopoIdIs("B", SwTopoId(3));
  stp->addTopology("A");
  stp->addTopology("C");
  stp->mapVlan("C", VlanId(10));
  EXPECT_THAT(stateCallsOf([&] { start(); }), ElementsAre(reset(3), reset(2), reset(1)));
  EXPECT_EQ(id("A"), 2);
  EXPECT_FALSE(status->swTopoIdHas("B"));
  EXPECT_EQ(driver->vidToTopoId(10), 1);

  stp->removeTopology("C");
  stp->addTopology("D");
  EXPECT_EQ(id("D"), 3) << "a freed id goes to the tail";
  EXPECT_FALSE(driver->vidToTopoIdHas(10));
  advance(0);
}

// Topology A finds its id 1 again at the restart. VLAN 11 is written with it, and VLAN 10, which
// the driver still maps, is written with 0, which unmaps it.
TEST_F(Topologies, TheStartClearsTheVlansThatLeftTheMapWhileNoAgentRan) {
  start();
  stp->addTopology("A");
  for (const int vlan : {10, 11}) stp->mapVlan("A", VlanId(vlan));
  chassis->stopAgent();
  stp->unmapVlan(VlanId(10));
  EXPECT_THAT(callsOf("sandDmaVidToTopoIdSet", [&] { start(); }),
              ElementsAre("sandDmaVidToTopoIdSet(11, 1)", "sandDmaVidToTopoIdSet(10, 0)"));
  EXPECT_FALSE(driver->vidToTopoIdHas(10));
  advance(0);
}

// There are 511 ids to give, so the 512th topology reads as 0 and its VLAN stays unmapped. Had a
// role change queued the ids again, that topology would have received one already in use. Topology
// "7" holds id 7, and its removal frees that id, but the waiting topology takes it only when its
// configuration is handled again.
TEST_F(Topologies, NoIdIsHandedOutTwiceAfterTwoRoleChanges) {
  start();
  standbyIs(true);
  standbyIs(false);
  for (int number = 1; number <= 512; ++number) stp->addTopology(Zyl::text(number));
  stp->mapVlan("512", VlanId(10));
  EXPECT_EQ(id("511"), 511);
  EXPECT_EQ(id("512"), 0);
  EXPECT_FALSE(driver->vidToTopoIdHas(10));

  stp->removeTopology("7");
  advance(0);
  EXPECT_THAT(takeVerificationFailures(), ElementsAre("!!swTopoId")) << "nothing is retried";
  creator()->tsmm()->handleTopoConfig("512");
  EXPECT_EQ(driver->vidToTopoId(10), 7);
}

TEST_F(Topologies, TheFreeIdsQueuePlaceCanBeReadAndWrittenByName) {
  start();
  stp->addTopology("A");
  const Zyl::GenericIf manager = Host::byName(creator()->tsmm());
  const auto place = Zyl::GenericIf::create("Hardware::Sand::FreeSwTopoIdQueueMetadata", 1, 511);
  EXPECT_TRUE(manager("freeSwTopoIdQueueMetadata") == place);
  manager("freeSwTopoIdQueueMetadataIs", place);
  advance(0);
}

// A standby neither frees the orphan's id nor publishes ids for A and B, so the status still
// counts one. When A's published id moves from 5 to 9, its port states and its VLAN must move
// along, and nothing may stay behind under 5. Once active, the supervisor keeps A's 9, and B gets
// the 1 that the orphan held.
TEST_F(Topologies, TheStandbyFollowsThePublishedIdsAndWritesNone) {
  standbyIs(true);
  status->swTopoIdIs("orphan", SwTopoId(1));
  start();
  stp->addTopology("A");
  stp->addTopology("B");
  stp->mapVlan("A", VlanId(10));
  stp->setPortState("A", et(1), PortState::forwarding);
  advance(0);
  EXPECT_EQ(status->swTopoIds(), 1);

  status->swTopoIdIs("A", SwTopoId(5));
  EXPECT_TRUE(driver->forwarding(5, sysPort(1)));
  status->swTopoIdIs("A", SwTopoId(9));
  EXPECT_EQ(driver->forwardingPortCount(5), 0);
  EXPECT_TRUE(driver->forwarding(9, sysPort(1)));
  EXPECT_EQ(driver->vidToTopoId(10), 9);

  standbyIs(false);
  EXPECT_EQ(id("A"), 9);
  EXPECT_EQ(id("B"), 1);
  advance(0);
}

// A holds 1 and B holds 2 at first. B is given 1 while A still has it, so when A then moves to 9
// it must not clear id 1, which by now carries B's port state.
TEST_F(Topologies, OnTheStandbyAnIdMayReachItsNextHolderFirst) {
  start();
  for (const char* name : {"A", "B"}) stp->addTopology(name);
  stp->setPortState("B", et(1), PortState::forwarding);
  standbyIs(true);
  status->swTopoIdIs("B", SwTopoId(1));
  status->swTopoIdIs("A", SwTopoId(9));
  EXPECT_TRUE(driver->forwarding(1, sysPort(1)));
}

// A loses id 1 and later gets the same number back. What it wrote under the first tenure no longer
// counts, so the port set before the loss must be written again along with the one set while A had
// no id.
TEST_F(Topologies, AMachineThatOutlivedItsIdOnTheStandbyStartsAfreshWhenItIsGivenOne) {
  start();
  stp->addTopology("A");
  stp->setPortState("A", et(1), PortState::forwarding);
  standbyIs(true);
  status->swTopoIdDel("A");
  status->swTopoIdIs("B", SwTopoId(1));  // for a topology that this supervisor does not have
  stp->setPortState("A", et(2), PortState::forwarding);

  standbyIs(false);
  EXPECT_EQ(id("A"), 1);
  EXPECT_TRUE(driver->forwarding(1, sysPort(1)));
  EXPECT_TRUE(driver->forwarding(1, sysPort(2)));
  EXPECT_EQ(driver->forwardingPortCount(1), 2);
  advance(0);
}

// The VLAN map outlives the deleted configuration, and the same configuration object is put back
// later. A had 1 and B has 2, so A returns with 3, the freed 1 being at the tail, and the second
// return gives 4. VLANs unmapped or moved to B in between must not follow A, whereas VLAN 13,
// mapped while A was absent, must.
TEST_F(Topologies, VlansThatOutliveTheirTopologysIdGetItsNextOne) {
  start();
  stp->addTopology("A");
  stp->addTopology("B");
  for (const int vlan : {10, 11, 12}) stp->mapVlan("A", VlanId(vlan));
  const auto topology = chassis->brTopoConfig()->topoConfigDel("A");
  stp->unmapVlan(VlanId(11));
  stp->mapVlan("B", VlanId(12));
  chassis->brTopoConfig()->topoConfigIs(topology);
  EXPECT_EQ(driver->vidToTopoId(10), 3);
  EXPECT_EQ(driver->vidToTopoId(11), 0);
  EXPECT_EQ(driver->vidToTopoId(12), 2);

  chassis->brTopoConfig()->topoConfigDel("A");
  chassis->brTopoConfig()->vidToTopoMapIs(VlanId(13), topology);
  chassis->brTopoConfig()->topoConfigIs(topology);
  for (const int vlan : {10, 13}) EXPECT_EQ(driver->vidToTopoId(vlan), 4);
}

TEST_F(Topologies, AFailedReplacementLeavesTheManagerWorking) {
  start();
  const auto other = Bridging::Topology::statusFactory("other");
  driver->failingIs("sandDmaAllocateStpState", true);
  EXPECT_RAISES(creator()->tsmmIs(status, chassis->brTopoConfig(), other,
                                  creator()->tsmm()->corvaneSsoStatus()),
                Zyl::Exception, "no spanning-tree state");
  stp->addTopology("A");
  stp->mapVlan("A", VlanId(10));
  // Id 1 shows that the failed attempt took nothing from the queue of the manager in place.
  EXPECT_EQ(driver->vidToTopoId(10), 1);
}

/// One topology, with the id 1.
class PortStates : public Topologies {
 protected:
  // A LAG with a hardware index is written at this base plus its index, so "hw 0" means port
  // 0x8000. A software LAG is written at its single member's system port instead.
  static constexpr U16 firstLagPort = 0x8000;

  PortStates() { stp->addTopology("A"); }

  void forward(Umbric::IntfId port) { stp->setPortState("A", port, PortState::forwarding); }
  void block(Umbric::IntfId port) { stp->setPortState("A", port, PortState::discarding); }
  bool forwards(U16 sysPort) const { return driver->forwarding(1, sysPort); }
};

// Learning is written as not forwarding. The CPU port, a port the chassis lacks and a LAG that
// does not exist cause no call. Removing a port writes it as not forwarding, but removing the
// topology resets it as a whole, with no separate write for the remaining et(2).
TEST_F(PortStates, APortIsWrittenOnceAndAWholeTopologyIsReset) {
  start();
  EXPECT_THAT(stateCallsOf([&] {
                forward(et(1));
                stp->setPortState("A", et(2), PortState::learning);
                forward(Umbric::IntfId("Cpu"));
                forward(et(99));
                forward(po(1));
                advance(0);
                stp->removePort("A", et(1));
                stp->removeTopology("A");
              }),
              ElementsAre(write(sysPort(1), true), write(sysPort(2), false),
                          write(sysPort(1), false), reset(1)));
}

TEST_F(PortStates, APortThatLeftUnannouncedStopsForwardingAtTheWholeListsNotice) {
  start();
  forward(et(1));
  forward(et(2));
  const auto topology = creator()->tsmm()->topoSm("A");
  // With its notifications off, the topology misses the removal. The later notice for the whole
  // list must make it compare its ports with the configuration and drop the one that is gone.
  topology->hasNotificationActiveIs(false);
  stp->removePort("A", et(1));
  topology->hasNotificationActiveIs(true);
  EXPECT_THAT(
      stateCallsOf([&] { chassis->brTopoConfig()->topoConfig("A")->topoPortConfigNotifyAll(); }),
      ElementsAre(write(sysPort(1), false)));
  EXPECT_FALSE(topology->topoPortSmHas(et(1)));
  EXPECT_THAT(stateCallsOf([&] { status->portMapVersionNumberInc(1); }),
              ElementsAre(write(sysPort(2), true)));
  advance(0);
}

TEST_F(PortStates, AConfigurationReplacedUnannouncedIsFollowedAtTheWholeListsNotice) {
  start();
  forward(et(1));
  block(et(2));
  const auto topology = creator()->tsmm()->topoSm("A");
  topology->hasNotificationActiveIs(false);
  // Both ports end up with new configuration objects that say forwarding. For et(1) this equals
  // what was written, so nothing is sent, while et(2) changes from blocked. Blocking both
  // afterwards shows that the topology listens to the new objects and not to the removed ones.
  for (const int port : {1, 2}) {
    stp->removePort("A", et(port));
    forward(et(port));
  }
  topology->hasNotificationActiveIs(true);
  EXPECT_THAT(
      stateCallsOf([&] { chassis->brTopoConfig()->topoConfig("A")->topoPortConfigNotifyAll(); }),
      ElementsAre(write(sysPort(2), false), write(sysPort(2), true)))
      << "an equal configuration writes nothing";
  EXPECT_THAT(stateCallsOf([&] {
                block(et(1));
                block(et(2));
              }),
              ElementsAre(write(sysPort(1), false), write(sysPort(2), false)));
  advance(0);
}

TEST_F(Topologies, EveryTopologyFollowsThePortMap) {
  start();
  addLag(1, {2, 3});
  advance(0);
  for (const char* name : {"A", "B"}) {
    stp->addTopology(name);
    for (const auto port : {et(1), et(2), po(1)}) {
      stp->setPortState(name, port, PortState::forwarding);
    }
  }
  const auto bothWrite = [port = sysPort(1)](bool forwarding) {
    return ElementsAre(write(port, forwarding, 1), write(port, forwarding, 2));
  };
  EXPECT_THAT(stateCallsOf([&] { status->portMapVersionNumberInc(1); }), bothWrite(true));
  // The member's port is its LAG's to write, until the port map takes it from the member.
  EXPECT_THAT(stateCallsOf([&] { card->readyIs(false); }),
              ElementsAre(write(sysPort(1), false, 1), write(sysPort(2), false, 1),
                          write(sysPort(1), false, 2), write(sysPort(2), false, 2)));
  EXPECT_THAT(stateCallsOf([&] { card->readyIs(true); }), bothWrite(true));
  lags->leave(po(1), et(2));
  EXPECT_TRUE(driver->forwarding(2, sysPort(2)));
}

TEST_F(PortStates, ANewPortMapIsWalkedWithoutAllocating) {
  start();
  addLag(1, {1, 2});
  for (const auto port : {et(1), et(2), et(3), po(1)}) forward(port);
  stp->addTopology("B");
  stp->setPortState("B", et(3), PortState::forwarding);
  advance(0);
  const auto manager = creator()->tsmm();
  EXPECT_THAT(stateCallsOf([&] { manager->handlePortMapVersion(); }),
              ElementsAre(write(sysPort(3), true), write(sysPort(3), true, 2)))
      << "the physical ports are written again";
  // This second walk runs outside stateCallsOf(), so that nothing but the walk itself lies between
  // the two readings of the allocation count.
  const auto before = allocations();
  manager->handlePortMapVersion();
  EXPECT_EQ(allocations(), before);
  advance(0);
}

// Each port takes the system port that the other gives up, so clearing an old port after its new
// holder has written it would lose a state. A new version number must cause no writes while the
// map is marked invalid, because the four entries change one by one.
TEST_F(PortStates, PortsThatSwapTheirSystemPortsKeepTheirStates) {
  start();
  forward(et(1));
  forward(et(2));
  const SystemPhyPortId first(sysPort(1));
  const SystemPhyPortId second(sysPort(2));
  status->portMapValidIs(false);
  status->systemPhyPortIdIs(et(1), second);
  status->intfNameIs(second, et(1));
  status->systemPhyPortIdIs(et(2), first);
  status->intfNameIs(first, et(2));
  EXPECT_THAT(stateCallsOf([&] { status->portMapVersionNumberInc(1); }), IsEmpty());
  status->portMapValidIs(true);
  status->portMapVersionNumberInc(1);
  EXPECT_EQ(driver->forwardingPortCount(1), 2);
}

// With one member the LAG uses that member's system port and its own forwarding state overrides
// the member's blocked one. The second member moves the LAG to 0x8000, and the member port is
// cleared. Changes to the members' states are then held back, and are written when the LAG goes.
TEST_F(PortStates, ALagSpeaksForItsMembers) {
  start();
  block(et(1));
  forward(po(1));
  EXPECT_THAT(stateCallsOf([&] {
                addLag(1, {1});
                advance(0);
              }),
              ElementsAre(write(sysPort(1), true)));
  EXPECT_THAT(stateCallsOf([&] {
                lags->join(po(1), et(2));
                advance(0);
                forward(et(1));
                forward(et(2));
              }),
              ElementsAre(write(sysPort(1), false), write(firstLagPort, true)));
  EXPECT_THAT(
      stateCallsOf([&] {
        lags->removeLag(po(1));
        advance(0);
      }),
      ElementsAre(write(sysPort(1), true), write(sysPort(2), true), write(firstLagPort, false)));
}

TEST_F(PortStates, AMemberThatLeavesASoftwareLagGetsItsPortBack) {
  start();
  forward(et(1));
  block(po(1));
  addLag(1, {1});
  advance(0);
  EXPECT_FALSE(forwards(sysPort(1)));
  EXPECT_THAT(stateCallsOf([&] { lags->leave(po(1), et(1)); }),
              ElementsAre(write(sysPort(1), true)));
}

// The port has no configuration to return to when it leaves the LAG, so leaving must clear the
// forwarding state set before it joined.
TEST_F(PortStates, AMemberWhoseConfigurationWentStopsForwardingWhenItLeaves) {
  start();
  forward(et(1));
  addConfiguredLag(1, {1, 2});
  advance(0);
  stp->removePort("A", et(1));
  EXPECT_THAT(stateCallsOf([&] { lags->leave(po(1), et(1)); }),
              ElementsAre(write(sysPort(1), false)));
  EXPECT_EQ(driver->forwardingPortCount(1), 0);
}

/// A member forwarding in the topology loses its configuration (C) and leaves its LAG (L), while
/// its card goes down (D) and comes back (U), in the order that the letters give.
class AMemberThatLeavesItsConfigurationAndItsLag : public PortStates,
                                                   public testing::WithParamInterface<std::string> {
};

TEST_P(AMemberThatLeavesItsConfigurationAndItsLag, ForwardsNoMore) {
  start();
  forward(et(1));
  addConfiguredLag(1, {1, 2});
  advance(0);
  const std::map<char, std::function<void()>> steps = {
      {'C', [&] { stp->removePort("A", et(1)); }},
      {'L', [&] { lags->leave(po(1), et(1)); }},
      {'D', [&] { card->readyIs(false); }},
      {'U', [&] { card->readyIs(true); }},
  };
  for (const char step : GetParam()) steps.at(step)();
  advance(0);
  EXPECT_EQ(driver->forwardingPortCount(1), 0);
}

// next_permutation() ends when it wraps round to sorted order, so the string has to start sorted
// for all 24 orders to be tried. Half of them have D before U, which leaves 12 cases.
std::vector<std::string> ordersWithTheCardBack() {
  std::vector<std::string> orders;
  std::string order = "CDLU";
  do {
    if (order.find('D') < order.find('U')) orders.push_back(order);
  } while (std::next_permutation(order.begin(), order.end()));
  return orders;
}

INSTANTIATE_TEST_SUITE_P(InAnyOrder, AMemberThatLeavesItsConfigurationAndItsLag,
                         testing::ValuesIn(ordersWithTheCardBack()),
                         [](const auto& order) { return order.param; });

/// The port map takes a member's system port from it, for another port or for none.
struct PortMapChange {
  const char* name;
  bool memberConfigured;
  enum { swap, pull, otherShape } change;
  // Serves as input and as expected result: it configures et(8) as forwarding, and the former port
  // must then forward exactly if this is true.
  bool nextHolderForwards;

  friend void PrintTo(const PortMapChange& row, std::ostream* out) { *out << row.name; }
};

class AMembersFormerSystemPort : public PortStates,
                                 public testing::WithParamInterface<PortMapChange> {
 protected:
  /// The member's and the next port's names trade places on the card.
  void swapMemberAndNext() {
    const auto fap = card->status()->fapStatus(card->name() + "/0");
    fap->portStatus(SystemPhyPortId(sysPort(7)))->intfNameIs(et(8).stringValue());
    fap->portStatus(SystemPhyPortId(sysPort(8)))->intfNameIs(et(7).stringValue());
    // The id is raised after both names are written. In between, both system ports carry the name
    // of et(8).
    card->status()->interfacesChangedGenIdInc(1);
  }
};

// The member's system port is noted before the change, since sysPort(7) names the place and not
// whichever port holds it later. In the case where the next holder forwards, the count of 1 also
// shows that the port it came from was cleared.
TEST_P(AMembersFormerSystemPort, ForwardsOnlyForItsNextHolder) {
  const PortMapChange& row = GetParam();
  start();
  forward(et(7));
  if (row.nextHolderForwards) forward(et(8));
  addConfiguredLag(1, {2, 7});
  advance(0);
  if (!row.memberConfigured) stp->removePort("A", et(7));
  const U16 former = sysPort(7);
  switch (row.change) {
    case PortMapChange::swap:
      swapMemberAndNext();
      break;
    case PortMapChange::pull:
      chassis->pullCard(3);
      break;
    case PortMapChange::otherShape:
      chassis->pullCard(3);
      chassis->insertLinecard(3, 2, ports / 4);  // Its second chip's first port takes the former.
      break;
  }
  advance(0);
  EXPECT_EQ(forwards(former), row.nextHolderForwards);
  EXPECT_EQ(driver->forwardingPortCount(1), row.nextHolderForwards ? 1 : 0);
}

// "WithMachine" marks the rows in which the member keeps its own configuration, which says
// forwarding. It must stay silent there too, because the port still belongs to the LAG.
INSTANTIATE_TEST_SUITE_P(
    AnyChange, AMembersFormerSystemPort,
    testing::Values(PortMapChange{"SwapWithMachine", true, PortMapChange::swap, false},
                    PortMapChange{"Swap", false, PortMapChange::swap, false},
                    PortMapChange{"SwapToAForwardingPort", false, PortMapChange::swap, true},
                    PortMapChange{"Pull", false, PortMapChange::pull, false},
                    PortMapChange{"OtherShapeWithMachine", true, PortMapChange::otherShape, false},
                    PortMapChange{"OtherShape", false, PortMapChange::otherShape, false}),
    [](const auto& row) { return std::string(row.param.name); });

// The port belongs to po1 alone again once po2 lets go. It must follow po1, which is blocked, and
// not its own forwarding state, and a later change of po1 must reach it.
TEST_F(PortStates, ASoftwareLagGetsItsPortBackAfterAContest) {
  start();
  forward(et(1));
  block(po(1));
  addLag(1, {1});
  addConfiguredLag(2, {2, 3});
  advance(0);
  lags->join(po(2), et(1));
  lags->leave(po(2), et(1));
  EXPECT_FALSE(forwards(sysPort(1)));
  forward(po(1));
  EXPECT_TRUE(forwards(sysPort(1)));
}

/// A port in two software LAGs holds an id in neither, so it carries its own state, though both
/// LAGs send to it; its LAG takes the port once the port's configuration goes, and leaves it when
/// the configuration comes back. The same however the contest began.
class AContestedPort : public PortStates, public testing::WithParamInterface<std::string> {};

TEST_P(AContestedPort, KeepsItsOwnStateUntilItsConfigurationGoes) {
  const auto configure = [&] {
    forward(et(1));
    block(po(1));
    addLag(1, {1});
    // The second LAG starts empty, so the contest begins with the join() in each of the three
    // variants: before the agent starts, while the card is down, or while everything runs.
    lags->addLag(po(2));
  };
  if (GetParam() == "BeforeTheStart") {
    configure();
    lags->join(po(2), et(1));
    start();
  } else if (GetParam() == "BeforeTheCard") {
    card->readyIs(false);
    start();
    configure();
    lags->join(po(2), et(1));
    advance(0);
    card->readyIs(true);
  } else {
    start();
    configure();
    advance(0);
    lags->join(po(2), et(1));
  }
  advance(0);
  ASSERT_EQ(place(1), "sw Ethernet3/1");
  ASSERT_EQ(place(2), "sw Ethernet3/1");
  EXPECT_TRUE(forwards(sysPort(1)));

  stp->removePort("A", et(1));
  forward(po(1));
  EXPECT_TRUE(forwards(sysPort(1))) << "the LAG takes the port";
  // Restoring the port's configuration gives it back its own state, here blocked. The LAG is then
  // blocked and set forwarding once more, so that it has a change to send; if it still held the
  // port, the port would end up forwarding.
  block(et(1));
  block(po(1));
  forward(po(1));
  EXPECT_FALSE(forwards(sysPort(1))) << "the LAG leaves the port to its own configuration";
}

INSTANTIATE_TEST_SUITE_P(Contests, AContestedPort,
                         testing::Values("BeforeTheStart", "BeforeTheCard", "WhileRunning"),
                         [](const auto& order) { return order.param; });

// With room for one hardware LAG, po2 holds index 0 and po1 is a software LAG. Once po2 goes, the
// second member lets po1 take index 0, and the clearing done for po2 must not undo the state po1
// writes there.
TEST_F(PortStates, ALagThatGoesDoesNotBlockTheNextHolderOfItsIndex) {
  start(/*maxLags=*/1);
  addLag(1, {1});
  addLag(2, {2, 3});
  forward(po(1));
  forward(po(2));
  advance(0);
  lags->removeLag(po(2));
  lags->join(po(1), et(4));
  advance(0);
  ASSERT_EQ(place(1), "hw 0");
  EXPECT_TRUE(forwards(firstLagPort));
}

// There is no advance(0) between adding the LAG and removing it, so it never gets copied. The port
// must still return to its own blocked state.
TEST_F(PortStates, ALagThatGoesBeforeItWasCopiedLetsGoOfItsPort) {
  start();
  block(et(1));
  addLag(1, {1});
  forward(po(1));
  lags->removeLag(po(1));
  advance(0);
  EXPECT_FALSE(forwards(sysPort(1)));
}

/// The collection tells the topologies of a LAG that leaves the system status before it was
/// copied. It may watch another status meanwhile, or none, and its index passes to a blocked LAG.
TEST_F(PortStates, ALagThatGoesUncopiedUnseenLetsGoOfItsIndex) {
  const struct {
    const char* way;
    Zyl::Ptr<Zyl::PtrInterface> meanwhile;
  } cases[] = {
      {"another status", statusFactory("another")},
      {"no status", nullptr},
  };
  for (const auto& [way, meanwhile] : cases) {
    start(/*maxLags=*/1);
    block(po(2));
    addLag(1, {1, 2});
    forward(po(1));
    const Zyl::GenericIf lscsm = Host::byName(creator()->lscsm());
    // While the collection looks elsewhere, po1 leaves the real status, so its going is not seen
    // as it happens. When the real status is linked again, index 0 has to be free for po2.
    lscsm("sandStatusIs", meanwhile);
    lags->removeLag(po(1));
    advance(0);
    lscsm("sandStatusIs", status);
    addLag(2, {3, 4});
    advance(0);
    ASSERT_EQ(place(2), "hw 0") << way;

    // The topology still has a configuration for po1 after the LAG has gone. If it remembered the
    // old index, these changes would be written to the port that po2 now holds.
    EXPECT_THAT(stateCallsOf([&] {
                  block(po(1));
                  forward(po(1));
                  advance(0);
                }),
                IsEmpty())
        << way;
    EXPECT_FALSE(forwards(firstLagPort)) << way;
    EXPECT_THAT(takeVerificationFailures(), IsEmpty()) << way;
    // The loop reuses the same chassis, so each case takes away its LAGs and port states and stops
    // the agent before the next start.
    lags->removeLag(po(2));
    stp->removePort("A", po(1));
    stp->removePort("A", po(2));
    advance(0);
    chassis->stopAgent();
  }
}

/// A LAG that gained a member while no agent ran is placed afresh at the start, and no longer fits.
/// The collection misses its copy coming and going, and its index passes to a blocked LAG.
TEST_F(PortStates, ALagDroppedUnseenAtAStartLetsGoOfItsIndex) {
  const struct {
    const char* way;
    const char* input;
    Zyl::Ptr<Zyl::PtrInterface> meanwhile;
  } cases[] = {
      {"in another directory", "lagStatusDir", lagStatusDirFactory("another")},
      {"before the topologies were linked", "tsmm", nullptr},
  };
  for (const auto& [way, input, meanwhile] : cases) {
    // Two indexes are available, and po1 and po3 take both. The third member added to po3 while
    // the agent is down makes it "pending" at the restart, which hands its index to po2.
    start(/*maxLags=*/2);
    addLag(1, {1, 2});
    addLag(3, {5, 6});
    forward(po(3));
    advance(0);
    const std::string index = place(3);
    chassis->stopAgent();
    lags->join(po(3), et(7));
    addLag(2, {3, 4});
    block(po(2));
    chassis->startAgent();
    const Zyl::GenericIf lscsm = Host::byName(creator()->lscsm());
    const Zyl::GenericIf held = lscsm(input);
    // The input is swapped by name right after the start, so the copying during the first
    // advance(0) escapes the collection. The held value is put back before the second.
    lscsm(Zyl::format("{}Is", input), meanwhile);
    advance(0);
    lscsm(Zyl::format("{}Is", input), held);
    advance(0);
    ASSERT_EQ(place(3), "pending") << way;
    ASSERT_EQ(place(2), index) << way;

    // The port is worked out from the id po2 really received, not from an assumed index: LAG id 1,
    // for instance, gives 0x8001.
    const U16 port = firstLagPort + status->lagStatus(po(2))->lagDestId().lagId().value();
    EXPECT_THAT(stateCallsOf([&] {
                  block(po(3));
                  forward(po(3));
                  advance(0);
                }),
                IsEmpty())
        << way;
    EXPECT_FALSE(forwards(port)) << way;
    EXPECT_THAT(takeVerificationFailures(), IsEmpty()) << way;
    for (const int lag : {1, 2, 3}) lags->removeLag(po(lag));
    stp->removePort("A", po(2));
    stp->removePort("A", po(3));
    advance(0);
    chassis->stopAgent();
  }
}

// The capture has to exist before the refusals so that it records them. A refused write shows up
// in two ways, as a verification failure where the driver differs from what was expected and as a
// trace of the very call.
TEST_F(PortStates, ARefusalIsTracedAndFoundByVerification) {
  start();
  const TraceCapture trace("SandTopo/0");
  driver->failingIs("sandDmaVidToTopoIdSet", true);
  stp->mapVlan("A", VlanId(10));
  advance(0);
  EXPECT_THAT(takeVerificationFailures(), ElementsAre("topoId == expectedTopoId"));
  driver->failingIs("sandDmaTopoPortStateSet", true);
  forward(et(1));
  advance(0);
  EXPECT_THAT(takeVerificationFailures(), ElementsAre("state == expectedState"));
  EXPECT_THAT(trace.text(), testing::HasSubstr(write(sysPort(1), true) + " refused"));
}

}  // namespace
}  // namespace Testing
