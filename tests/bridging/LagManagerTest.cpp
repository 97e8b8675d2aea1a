/*
 * Checks how the LAG manager turns member lists and configuration into entries of the system
 * status. A LAG ends up as a hardware LAG with an index from the free queue, as a software LAG on
 * the system port of its one member, nowhere, or pending until an index is free. The tests make
 * their changes through the LAG agent or directly in the manager's inputs, then read the outcome
 * back with place() and freeIndexes(). Calling advance(0) lets deferred work run, verification
 * included. A second fixture looks at the ids that members get within their LAG.
 */
#include "BridgingTest.h"
#include "driver/SandDmaLags.gen.h"
#include "entities/Interface.gen.h"
#include "entities/Lag.gen.h"
#include "types/SandDma.gen.h"

namespace Testing {
namespace {

using namespace Hardware::Sand;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// Not a local port: as a member it neither counts towards the LAG's kind nor gets a member id.
const Umbric::IntfId peer("PeerEthernet1");

class LagManager : public BridgingTest {
 protected:
  Lines places(int count) const {
    Lines lines;
    for (int lag = 1; lag <= count; ++lag) lines.push_back(place(lag));
    return lines;
  }

  // The front comes first, so the first element is the index that the next hardware LAG takes.
  std::vector<int> freeIndexes() const {
    std::vector<int> indexes;
    for (const auto& [_, index] : manager()->freeLagIndexQueueIterator()) indexes.push_back(index);
    return indexes;
  }

  /// What an earlier agent left in the system status. The members get the ids from 0 up.
  void store(int lag, LagId index, std::initializer_list<int> members) {
    // The second flag follows from the index: a null index stores a LAG that is not a hardware
    // one.
    const auto stored = status->lagStatusIs(po(lag), {true, !index.isNull(), index, {}});
    // The count before the insertion serves as the id, so the list {2, 1} gives et(2) the id 0 and
    // et(1) the id 1.
    for (const int port : members) stored->memberIdIs(et(port), LagMemberId(stored->memberIds()));
  }

  /// Both indexes go to hardware LAGs around a software one, whose configuration grows while no
  /// agent runs: the next start finds it a hardware LAG with no index free.
  void growASoftwareLagWhileNoAgentRuns() {
    start(/*maxLags=*/2);
    addLag(1, {1, 2});
    addLag(2, {3});
    addLag(3, {5, 6});
    chassis->stopAgent();
    // With et(3) as a member and et(4) and et(8) configured, po(2) now counts three local ports,
    // while po(1) and po(3) hold the indexes 0 and 1.
    for (const int port : {4, 8}) lags->configurePort(po(2), et(port));
  }
};

// Two local ports make a hardware LAG, and a port that is both a member and configured counts
// once. So po(2), with et(1) in both roles and a peer port, stays a software LAG, while po(4) is a
// hardware LAG through its configuration alone.
TEST_F(LagManager, TheKindFollowsTheLocalMembersPresentOrConfigured) {
  start();
  addLag(1, {});
  addLag(2, {1});
  lags->addMember(po(2), peer);
  lags->configurePort(po(2), et(1));
  addLag(3, {2, 3});
  addLag(4, {});
  lags->configurePort(po(4), et(4));
  lags->configurePort(po(4), et(5));
  EXPECT_THAT(places(4), ElementsAre("nowhere", "sw Ethernet3/1", "hw 0", "hw 1"));
  EXPECT_EQ(status->lagStatus(po(2))->memberIds(), 1);

  lags->leave(po(3), et(2));
  // Configuring et(5) for po(2) takes it away from po(4). Now po(2) counts two ports and takes
  // index 2, as 0 and 1 were handed out before; po(4) keeps only et(4), which is configured but no
  // member, and so has no place.
  lags->configurePort(po(2), et(5));
  EXPECT_THAT(places(4), ElementsAre("nowhere", "hw 2", "sw Ethernet3/3", "nowhere"));
  chassis->lagConfigDir()->phyIntfDel(et(5));
  EXPECT_EQ(place(2), "sw Ethernet3/1");
  EXPECT_FALSE(manager()->intfSmHas(et(5)));
  // Freed indexes go to the back in the order of their release: 0 from po(3), 1 from po(4) and at
  // last 2 from po(2).
  EXPECT_THAT(freeIndexes(), ElementsAre(3, 4, 5, 6, 7, 0, 1, 2));
  advance(0);
}

TEST_F(LagManager, TheWholeMemberListMovesTheLagOffThePortsThatLeft) {
  start();
  addLag(1, {1});
  addLag(2, {2});
  lags->join(po(1), et(2));
  // Silences the LAG's machine during the change and then announces the whole member list. No
  // notice names the port that left, so the machine has to find it by comparing the list with what
  // it holds.
  const auto unnoticed = [&](int lag, auto change) {
    manager()->ethLagIntfStatusSm(po(lag))->hasNotificationActiveIs(false);
    change();
    manager()->ethLagIntfStatusSm(po(lag))->hasNotificationActiveIs(true);
    chassis->ethLagIntfStatusDir()->intfStatus(po(lag))->memberNotifyAll();
  };
  unnoticed(1, [&] { lags->leave(po(1), et(1)); });
  EXPECT_EQ(place(1), "sw Ethernet3/2");
  unnoticed(1, [&] { lags->leave(po(1), et(2)); });
  EXPECT_EQ(place(1), "nowhere");
  advance(0);
}

TEST_F(LagManager, TheWholeConfigurationReleasesThePortsThatItNoLongerHolds) {
  start();
  addLag(1, {1});
  lags->configurePort(po(1), et(1));
  lags->configurePort(po(1), et(2));
  EXPECT_EQ(place(1), "hw 0");
  manager()->zylLagConfigDir().hasNotificationActiveIs(false);
  // The entry goes while the manager does not listen. The notice for the whole directory cannot
  // name a port that is no longer in it, so the manager must check the ports that it still holds.
  chassis->lagConfigDir()->phyIntfDel(et(2));
  manager()->zylLagConfigDir().hasNotificationActiveIs(true);
  chassis->lagConfigDir()->phyIntfNotifyAll();
  EXPECT_EQ(place(1), "sw Ethernet3/1");
  EXPECT_FALSE(manager()->intfSmHas(et(2)));
  advance(0);
}

TEST_F(LagManager, APortFollowsAConfigurationEntryThatReplacedItsOldOneUnannounced) {
  start();
  addLag(1, {1});
  lags->configurePort(po(1), et(1));
  lags->configurePort(po(1), et(2));
  manager()->zylLagConfigDir().hasNotificationActiveIs(false);
  chassis->lagConfigDir()->phyIntfDel(et(2));
  // The directory again has an entry for et(2), but it is a new one. A port machine that stayed
  // with the deleted entry would miss the unconfiguring below, and po(1) would remain a hardware
  // LAG.
  lags->configurePort(po(1), et(2));
  manager()->zylLagConfigDir().hasNotificationActiveIs(true);
  chassis->lagConfigDir()->phyIntfNotifyAll();
  lags->unconfigurePort(et(2));
  EXPECT_EQ(place(1), "sw Ethernet3/1");
  advance(0);
}

TEST_F(LagManager, TellsTheLagAgentItsLimitsAndEachDeviceName) {
  start(/*maxLags=*/2000, /*maxMembersPerLag=*/100);
  const auto group = chassis->hwLagInputConfig()->lagGroup("sand");
  EXPECT_EQ(group->maxLagIntfs(), 2000);
  EXPECT_EQ(group->maxPortsPerLagIntf(), 100);
  EXPECT_EQ(group->hwLagThreshold(), 2);
  // The LAG agent is told the full 2000, but the queue ends at 1023: indexes run from 0 to 1023
  // however high the limit is.
  EXPECT_EQ(freeIndexes().back(), 1023);

  addLag(5, {1});
  EXPECT_EQ(chassis->lagIntfDeviceNameDir()->intfDeviceName(po(5)),
            ::Lag::Input::IntfDeviceName(po(5), 1, "po5"));
  lags->removeLag(po(5));
  EXPECT_EQ(chassis->lagIntfDeviceNameDir()->intfDeviceNameCount(), 0);
}

TEST_F(LagManager, AConfigurationGoesWithItsLagAndReturnsPortByPort) {
  start();
  addConfiguredLag(1, {1, 2});
  // Only the LAG's status goes; the configuration entries of et(1) and et(2) stay in their
  // directory. The new po(1) starts without them and counts a port again only once
  // handleLagConfig() is called for it.
  chassis->ethLagIntfStatusDir()->intfStatusDel(po(1));
  addLag(1, {});
  EXPECT_EQ(place(1), "nowhere");
  manager()->handleLagConfig(et(1));
  EXPECT_EQ(place(1), "nowhere");
  manager()->handleLagConfig(et(2));
  // The second port makes it a hardware LAG. It gets 1 because index 0, which the earlier po(1)
  // held, went to the back of the queue.
  EXPECT_EQ(place(1), "hw 1");
}

// A new LAG is placed only while an index is free, even if it needs none itself. So po(1) is
// placed with one member, but po(3) to po(6) have to wait once po(2) holds the only index.
TEST_F(LagManager, AFreedIndexActivatesPendingLagsUntilOneTakesIt) {
  start(/*maxLags=*/1);
  addLag(1, {9});
  addLag(2, {1, 2});
  addLag(3, {3});
  addLag(4, {});
  addLag(5, {4, 5});
  addLag(6, {6});
  // Neither removal frees an index: po(1) was a software LAG and po(4) was pending. The other LAGs
  // therefore keep waiting.
  lags->removeLag(po(1));
  lags->removeLag(po(4));
  advance(0);
  EXPECT_THAT(places(6), ElementsAre("absent", "hw 0", "pending", "absent", "pending", "pending"));

  lags->removeLag(po(2));
  advance(0);
  // Index 0 is free again. po(3) is placed first but takes no index, so the round goes on to
  // po(5), which takes it; po(6) finds none and waits on.
  EXPECT_THAT(places(6),
              ElementsAre("absent", "absent", "sw Ethernet3/3", "absent", "hw 0", "pending"));
}

TEST_F(LagManager, AChangeOfKindLetsAPendingLagGoFirst) {
  start(/*maxLags=*/1);
  addLag(1, {1, 2});
  addLag(2, {3, 4});
  // With one member left, po(1) gives index 0 back. po(2) was waiting and gets it before po(1) is
  // placed again, so po(1) finds no free index and becomes pending, although as a software LAG it
  // would not keep one.
  lags->leave(po(1), et(2));
  advance(0);
  EXPECT_THAT(places(2), ElementsAre("pending", "hw 0"));
}

TEST_F(LagManager, APendingLagThatIsPlacedOrAdoptedIsPendingNoMore) {
  start(/*maxLags=*/1);
  addLag(1, {1, 2});
  addLag(2, {3});
  addLag(3, {4});
  // A status now exists for a LAG that is still on the pending list. If adopting it did not strike
  // it from that list, place() would read "pending and placed".
  store(2, LagId::null(), {});
  manager()->handleEthLagIntfStatus(po(2));
  // Puts an index into the queue by hand, so that handling po(3) finds one free and places the
  // LAG.
  manager()->freeLagIndexQueueEnq(1);
  manager()->handleEthLagIntfStatus(po(3));
  EXPECT_THAT(places(3), ElementsAre("hw 0", "sw Ethernet3/3", "sw Ethernet3/4"));
  advance(0);
}

TEST_F(LagManager, AnotherStatusObjectIsAnotherLag) {
  start(/*maxLags=*/3);
  addLag(1, {1, 2});
  addLag(2, {3, 4});
  // The copy has the same name and members as the LAG's present status and differs only in being
  // another object. That alone makes the manager place the LAG anew.
  const auto twin = [&](int lag) {
    const auto copy = Interface::ethLagIntfStatusFactory(po(lag));
    copy->memberIs(et(2 * lag - 1), true);
    copy->memberIs(et(2 * lag), true);
    return copy;
  };
  manager()->handleEthLagIntfStatus(po(1));
  chassis->ethLagIntfStatusDir()->intfStatusIs(twin(2));
  // po(1) was handled again with the same object and keeps 0. The twin of po(2) counts as a new
  // LAG and takes 2, while index 1 goes back to the queue.
  EXPECT_THAT(places(2), ElementsAre("hw 0", "hw 2"));

  addLag(3, {5, 6});
  addLag(4, {7, 8});
  ASSERT_EQ(place(4), "pending");
  const auto directory = Interface::ethLagIntfStatusDirFactory("another");
  // The new directory shares the status object of po(1), which therefore keeps its place. It does
  // not hold po(3) and po(4), so a placed LAG and a pending one both have to go.
  directory->intfStatusIs(chassis->ethLagIntfStatusDir()->intfStatus(po(1)));
  directory->intfStatusIs(twin(2));
  manager()->ethLagIntfStatusDirIs(directory);
  EXPECT_THAT(places(4), ElementsAre("hw 0", "hw 2", "absent", "absent"));
  EXPECT_EQ(manager()->ethLagIntfStatusSm(po(2))->ethLagIntfStatus(), directory->intfStatus(po(2)));
  advance(0);
}

TEST_F(LagManager, TheWholeMemberListReleasesWhoLeftAndEndsAtAChangeOfKind) {
  start(/*maxLags=*/1);
  addLag(1, {1});
  addLag(2, {5, 6, 7});
  const auto unnoticed = [&](int lag, auto change) {
    manager()->ethLagIntfStatusSm(po(lag))->hasNotificationActiveIs(false);
    change();
    manager()->ethLagIntfStatusSm(po(lag))->hasNotificationActiveIs(true);
    chassis->ethLagIntfStatusDir()->intfStatus(po(lag))->memberNotifyAll();
  };
  const TraceCapture complaints("SandLag/0");
  // The second member asks for a hardware LAG while po(2) holds the only index, so po(1) becomes
  // pending in the middle of handling its list. The handling must end there, as the LAG has no
  // status left to give ids in.
  unnoticed(1, [&] { lags->join(po(1), et(2)); });
  unnoticed(2, [&] { lags->leave(po(2), et(5)); });
  EXPECT_THAT(places(2), ElementsAre("pending", "hw 0"));
  // Only et(6) and et(7) of po(2) are still claimed. The pending po(1) claims neither of its
  // ports, and et(5) was released when it left.
  EXPECT_EQ(manager()->lagsWantingIntfs(), 2);
  EXPECT_EQ(complaints.text(), "");
  advance(0);
}

TEST_F(LagManager, ItsInputsCanBeReplacedByName) {
  start();
  addLag(1, {1, 2});
  const Zyl::GenericIf bridging = Host::byName(manager());
  removeAndRestoreByName(bridging, {"sysStatus", "config", "brTopoConfig"});

  // Unlike the inputs above, this one changes while it is away. The manager must not see the new
  // entry for et(3) until the directory is handed back, and must then read it.
  bridging("lagConfigDirDel");
  lags->configurePort(po(1), et(3));
  EXPECT_FALSE(manager()->lagConfigHas(po(1)));
  bridging("lagConfigDirIs", chassis->lagConfigDir());
  EXPECT_TRUE(manager()->lagConfig(po(1))->member(et(3)));

  bridging("ethLagIntfStatusDirDel");
  chassis->ethLagIntfStatusDir()->intfStatusDel(po(1));
  addLag(2, {4});
  // Taking the directory away removes no LAG: po(1) keeps its place although its status has been
  // deleted meanwhile. The comparison happens when the directory returns.
  EXPECT_THAT(places(2), ElementsAre("hw 0", "absent"));
  bridging("ethLagIntfStatusDirIs", chassis->ethLagIntfStatusDir());
  EXPECT_THAT(places(2), ElementsAre("absent", "sw Ethernet3/4"));
  advance(0);
}

TEST_F(LagManager, TheStartAdoptsWhatIsInStepAndPlacesTheRestAfresh) {
  addLag(1, {1, 2});
  store(1, LagId(3), {2, 1});
  addLag(2, {3, 4});
  store(2, LagId(1), {3});  // A member has no id.
  addLag(3, {5, 6});
  store(3, LagId(4), {5, 6, 7});  // A port has left.
  store(4, LagId(0), {8, 9});     // The LAG has gone.
  addLag(5, {9, 10});
  store(5, LagId(5), {9, 10});  // A port has an id in two LAGs.
  start(/*maxLags=*/7);
  // The stored LAGs hold 3, 1, 4, 0 and 5, which leaves 2 and 6 free. po(1) is adopted with 3.
  // po(2) takes 2 and returns 1, po(3) takes 6 and returns 4, po(4) returns 0, and po(5) takes 1
  // and returns 5.
  EXPECT_THAT(places(5), ElementsAre("hw 3", "hw 2", "hw 6", "absent", "hw 1"));
  EXPECT_THAT(freeIndexes(), ElementsAre(4, 0, 5));
  // The ids were stored in the order et(2), et(1). Adoption keeps them, so et(1) still has 1.
  EXPECT_EQ(status->lagStatus(po(1))->memberId(et(1)), LagMemberId(1));
}

TEST_F(LagManager, AnAdoptedLagChangesItsFormWithoutSharingOrLeakingAnIndex) {
  addLag(1, {1, 2});
  store(1, LagId::null(), {1, 2});  // Wants an index while none is free.
  addLag(2, {3, 4});
  addLag(3, {5});
  store(3, LagId(0), {5});  // Gives its index up.
  addLag(4, {6, 7});
  store(4, LagId(900), {6, 7});  // Beyond the limit.
  start(/*maxLags=*/1);
  EXPECT_FALSE(status->lagStatus(po(1))->lagDestId().hwLag());
  // po(3) has a single member and gives up index 0, which po(2) then gets. The adopted po(1) stays
  // without one.
  EXPECT_EQ(place(2), "hw 0");
  EXPECT_EQ(place(4), "hw 900");

  lags->removeLag(po(4));
  // Index 900 does not enter the queue when its LAG goes, as only indexes below the limit of 1 may
  // be handed out.
  EXPECT_THAT(freeIndexes(), IsEmpty());
}

TEST_F(LagManager, ALagThatGrewWhileNoAgentRanAndFoundNoIndexWaitsForOneOnceItsMembersChange) {
  for (const bool wholeList : {false, true}) {
    SCOPED_TRACE(wholeList ? "the whole member list" : "one member");
    growASoftwareLagWhileNoAgentRuns();
    start(/*maxLags=*/2);
    EXPECT_THAT(places(3), ElementsAre("hw 0", "sw Ethernet3/3", "hw 1"));

    const auto machine = manager()->ethLagIntfStatusSm(po(2));
    // In the first round the machine keeps listening and hears of et(7) by itself; in the second
    // it learns of it only from the announcement of the whole list.
    machine->hasNotificationActiveIs(!wholeList);
    lags->join(po(2), et(7));
    machine->hasNotificationActiveIs(true);
    if (wholeList) chassis->ethLagIntfStatusDir()->intfStatus(po(2))->memberNotifyAll();
    EXPECT_THAT(places(3), ElementsAre("hw 0", "pending", "hw 1"));

    // po(1) drops to one member and releases index 0. The pending po(2) takes it, and po(1) has to
    // wait in its turn.
    lags->leave(po(1), et(2));
    EXPECT_THAT(places(3), ElementsAre("pending", "hw 0", "hw 1"));
    // Only et(3) and et(7) have ids; et(4) and et(8) are configured but never joined.
    EXPECT_EQ(status->lagStatus(po(2))->memberIds(), 2);

    chassis->stopAgent();
    for (const int port : {4, 8}) lags->unconfigurePort(et(port));
    for (const int lag : {1, 2, 3}) lags->removeLag(po(lag));
    advance(0);
  }
}

TEST_F(LagManager, ALagThatGetsItsIndexLaterKeepsItsMembersInTheDriversTable) {
  growASoftwareLagWhileNoAgentRuns();
  start(/*maxLags=*/2);
  const auto members = [&] {
    Lines lines;
    const LagDevice device = dmaStatus()->sandDmaLags()->lagDevice("po2");
    for (const auto& [name, member] : device.lagMemberDeviceIterator()) {
      lines.push_back(Zyl::format("{}:{}", member.memberId(), name));
    }
    return lines;
  };
  // This frees index 0, but po(2) is not pending and stays a software LAG until a change of its
  // own members.
  lags->removeLag(po(1));
  advance(0);
  EXPECT_EQ(place(2), "sw Ethernet3/3");
  EXPECT_THAT(members(), ElementsAre("0:et3_3"));

  // The member gets its id before the LAG takes the free index.
  lags->join(po(2), et(4));
  EXPECT_EQ(place(2), "hw 0");
  EXPECT_THAT(members(), UnorderedElementsAre("0:et3_3", "1:et3_4"));
}

TEST_F(LagManager, ALagThatWaitsForAnIndexFollowsItsMembersSystemPort) {
  growASoftwareLagWhileNoAgentRuns();
  card->removePort(3);
  start(/*maxLags=*/2);
  EXPECT_EQ(place(2), "nowhere");
  chassis->stpAgent()->addTopology("A");
  chassis->stpAgent()->setPortState("A", po(2), Bridging::Topology::PortState::forwarding);

  card->addPort(3);
  EXPECT_EQ(place(2), "sw Ethernet3/3");
  // The card swaps the names of the member's port and the next one.
  const U16 former = sysPort(3);
  const auto fap = card->status()->fapStatus(card->name() + "/0");
  fap->portStatus(SystemPhyPortId(sysPort(3)))->intfNameIs(et(4).stringValue());
  fap->portStatus(SystemPhyPortId(sysPort(4)))->intfNameIs(et(3).stringValue());
  card->status()->interfacesChangedGenIdInc(1);
  // place() turns the system port back into a name, so this holds only if the LAG has moved to the
  // port that now bears the name.
  EXPECT_EQ(place(2), "sw Ethernet3/3");
  EXPECT_TRUE(driver->forwarding(1, sysPort(3)));
  EXPECT_FALSE(driver->forwarding(1, former)) << "the port is another interface's now";
  chassis->pullCard(3);
  EXPECT_EQ(place(2), "nowhere");
  // Pulling the card returns no index: po(1) and po(3) still hold both.
  EXPECT_THAT(freeIndexes(), IsEmpty());
  advance(0);
}

TEST_F(LagManager, AnAdoptedLagWithoutMembersGivesUpItsPortOrItsIndex) {
  start();
  addLag(1, {1});
  addLag(2, {1});  // Contested, so that no stored id tells of the member.
  addConfiguredLag(3, {2, 3});
  for (const int port : {2, 3}) lags->leave(po(3), et(port));
  // The LAGs are changed with the agent stopped, so the next start finds po(1) stored on a port
  // that is no longer a member and po(3) with an index but only et(3) configured.
  chassis->stopAgent();
  lags->leave(po(1), et(1));
  lags->unconfigurePort(et(2));
  start();
  EXPECT_THAT(places(3), ElementsAre("nowhere", "sw Ethernet3/1", "nowhere"));
  EXPECT_EQ(freeIndexes().size(), 8);
}

TEST_F(LagManager, ASoftwareLagWaitsForItsCardAndLeavesWithIt) {
  card->readyIs(false);
  start();
  addLag(1, {1});
  EXPECT_EQ(place(1), "nowhere");
  card->readyIs(true);
  EXPECT_EQ(place(1), "sw Ethernet3/1");
  EXPECT_TRUE(status->slotLagHashingHas(Fru::SlotId(3)));

  chassis->pullCard(3);
  EXPECT_EQ(place(1), "nowhere") << "the port may serve another interface next";
  chassis->insertFabricCard(51);
  EXPECT_FALSE(status->slotLagHashingHas(Fru::SlotId(51)));
}

TEST_F(LagManager, ASoftwareLagFollowsItsMemberThatTheCardMapsAnew) {
  start();
  addLag(1, {1});
  // The member stays in the LAG; only its system port goes. The LAG must give up the port now and
  // take it again when the card maps it once more.
  card->removePort(1);
  EXPECT_EQ(place(1), "nowhere");
  card->addPort(1);
  EXPECT_EQ(place(1), "sw Ethernet3/1");

  // The card swaps the names of its first two ports.
  const auto fap = card->status()->fapStatus(card->name() + "/0");
  fap->portStatus(SystemPhyPortId(sysPort(1)))->intfNameIs(et(2).stringValue());
  fap->portStatus(SystemPhyPortId(sysPort(2)))->intfNameIs(et(1).stringValue());
  card->status()->interfacesChangedGenIdInc(1);
  EXPECT_EQ(place(1), "sw Ethernet3/1");
  advance(0);
}

TEST_F(LagManager, ASoftwareLagWhoseMembersPortCameWhileNoAgentRanGetsIt) {
  start();
  card->removePort(1);
  addLag(1, {1});
  EXPECT_EQ(place(1), "nowhere");
  chassis->stopAgent();
  card->addPort(1);
  // The stored status says "nowhere" and no notice tells of the port, so the start itself has to
  // look the port up.
  start();
  EXPECT_EQ(place(1), "sw Ethernet3/1");
}

TEST_F(LagManager, VerificationNamesTheFirstFailedCheck) {
  // Each case damages one thing, and the check stops at the first condition that fails. In the
  // first case one placed LAG and one pending make 2 against a single entry in the directory.
  const struct {
    std::function<void()> damage;
    const char* condition;
  } cases[] = {
      {[&] { manager()->pendingLagIs(po(9), true); },
       "ethLagIntfStatusSms() + pendingLags() == ethLagIntfStatusDir()->intfStatuss()"},
      {[&] { manager()->lagsWantingIntfDel(et(1)); }, "lwi"},
      {[&] { status->lagStatus(po(1))->memberIdDel(et(1)); },
       "hwLs->memberId( iter.key() ) != LagMemberId()"},
      {[&] { status->lagStatus(po(1))->memberIdIs(et(5), LagMemberId(5)); },
       "expectedMembers == hwLs->memberIds()"},
      {[&] { status->lagStatusDel(po(1)); }, "hwLs"},
  };
  addLag(1, {1, 2});
  for (const auto& [damage, condition] : cases) {
    // A new start for each case puts right what the damage before it left in the stored status.
    start();
    damage();
    manager()->doVerify();
    EXPECT_THAT(takeVerificationFailures(), ElementsAre(condition));
    chassis->stopAgent();
  }
}

class LagMemberIds : public BridgingTest {
 protected:
  // The value that id() reads for a member without an id; real ids run from 0 to 63.
  static constexpr int none = 64;

  int id(int lag, int port) const { return status->lagStatus(po(lag))->memberId(et(port)).value(); }

  int join(int port) {
    lags->join(po(1), et(port));
    return id(1, port);
  }
};

TEST_F(LagMemberIds, APortGetsItsOwnIdThenAnUnusedOneThenTheOneReleasedLongestAgo) {
  start(8, /*maxMembersPerLag=*/5);
  // The ports get the ids 0 to 3 in order. Being configured keeps the LAG a hardware one, and thus
  // the same status, while its members leave.
  addConfiguredLag(1, {1, 2, 3, 4});
  lags->leave(po(1), et(2));
  advance(1);
  for (const int port : {1, 3, 4}) lags->leave(po(1), et(port));

  // et(1) takes back its own 0, et(5) gets the unused 4, and et(6) gets 1, which was released a
  // second before the others. That was the id of et(2), which now has to choose between 2 and 3,
  // released together.
  EXPECT_EQ(join(1), 0);
  EXPECT_EQ(join(5), 4);
  EXPECT_EQ(join(6), 1);
  EXPECT_EQ(join(2), 3) << "a tie goes to the higher id";

  lags->removeLag(po(1));
  addLag(1, {5, 6});
  EXPECT_EQ(id(1, 5), 4) << "the record outlives the LAG";
}

TEST_F(LagMemberIds, AMemberTooManyIsLoggedAndGetsNoIdLater) {
  start(8, /*maxMembersPerLag=*/2);
  addConfiguredLag(1, {1, 2, 3});
  EXPECT_THAT(takeLog(), ElementsAre("LAG_MEMBER_HW_LIMIT_EXCEEDED: Interface Ethernet3/3 can not "
                                     "be added to Port-Channel1 in hardware; it already contains "
                                     "the maximum number of members (2)."));
  lags->leave(po(1), et(1));
  // The id 0 is free now, but a member that was refused is not tried again when another leaves.
  EXPECT_EQ(id(1, 3), none);
  advance(0);
  EXPECT_THAT(takeVerificationFailures(),
              ElementsAre("hwLs->memberId( iter.key() ) != LagMemberId()"));

  lags->leave(po(1), et(3));
  EXPECT_THAT(takeLog(), ElementsAre(testing::StartsWith("LAG_MEMBER_NO_HW_ID: Interface "
                                                         "Ethernet3/3, which is being removed")));
}

TEST_F(LagMemberIds, IdsBeyondTheLimitAreNeverHandedOut) {
  start(8, /*maxMembersPerLag=*/100);
  addLag(1, {});
  for (int port = 1; port <= 65; ++port) join(port);
  EXPECT_EQ(id(1, 64), 63);
  EXPECT_EQ(id(1, 65), none);

  for (int port = 2; port <= 63; ++port) lags->leave(po(1), et(port));
  status->maxMembersPerLagIs(2);
  // et(40) had 39 before, which lies beyond the new limit of 2. et(1) still holds 0, so 1 is the
  // only id left, and et(41) gets none.
  EXPECT_EQ(join(40), 1);
  EXPECT_EQ(join(41), none);
}

TEST_F(LagMemberIds, AContestedPortHasAnIdOnlyOnceOneClaimantIsLeft) {
  start();
  addConfiguredLag(1, {1, 2});
  addConfiguredLag(2, {3, 4});
  addConfiguredLag(3, {5, 6});
  lags->join(po(2), et(2));
  lags->join(po(3), et(2));
  lags->leave(po(2), et(2));
  advance(0);
  // et(2) is still claimed by po(1) and po(3), so neither has it in the driver, and po(1) has lost
  // the id 1 that it had given the port.
  EXPECT_THAT(driverLags(),
              ElementsAre("po1 0:et3_1", "po2 0:et3_3 1:et3_4", "po3 0:et3_5 1:et3_6"));
  lags->leave(po(1), et(2));
  EXPECT_EQ(id(3, 2), 2);
  EXPECT_THAT(takeLog(), IsEmpty());
}

TEST_F(LagMemberIds, APortThatLeftWithoutAnIdGivesUpItsClaimAtTheWholeListsNotice) {
  start(8, /*maxMembersPerLag=*/2);
  addConfiguredLag(1, {1, 2, 3});  // The third finds the LAG full.
  addLag(2, {4});
  addLag(3, {4});  // Contested.
  takeLog();
  const auto leaveUnannounced = [&](int lag, int port) {
    const auto machine = manager()->ethLagIntfStatusSm(po(lag));
    machine->hasNotificationActiveIs(false);
    lags->leave(po(lag), et(port));
    machine->hasNotificationActiveIs(true);
    chassis->ethLagIntfStatusDir()->intfStatus(po(lag))->memberNotifyAll();
  };
  leaveUnannounced(3, 4);
  EXPECT_EQ(id(2, 4), 0) << "no longer contested";
  leaveUnannounced(1, 3);
  EXPECT_THAT(takeLog(), ElementsAre(testing::StartsWith("LAG_MEMBER_NO_HW_ID: Interface "
                                                         "Ethernet3/3, which is being removed")));
  addLag(4, {3});
  // An id here shows that po(1) has dropped its claim, though it never had an id for the port;
  // otherwise et(3) would be contested.
  EXPECT_EQ(id(4, 3), 0);
  EXPECT_THAT(takeLog(), IsEmpty());
  advance(0);
}

TEST_F(LagMemberIds, ALagThatChangesItsKindGivesUpOnlyTheClaimsThatItHas) {
  start(8, /*maxMembersPerLag=*/2);
  addConfiguredLag(1, {1, 2, 3});
  takeLog();
  // et(4) alone makes po(2) a software LAG and et(3) turns it into a hardware one. At that moment
  // po(1) still claims et(3) without an id, and exactly one message may result.
  addLag(2, {4, 3});
  EXPECT_THAT(takeLog(), ElementsAre(testing::StartsWith("LAG_MEMBER_NO_HW_ID")));
}

}  // namespace
}  // namespace Testing
