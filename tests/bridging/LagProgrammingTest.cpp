/*
 * Follows LAGs from the system status to the DMA driver. The copier fills the LAG status
 * directory, the collection machine watches it and writes the DMA configuration, and the driver's
 * tables or recorded calls show the result. The copy is deferred, so most tests call advance(0)
 * between a change and a look at the driver. Many tests replace one of the machine's inputs by
 * name or restart the agent, and then expect the driver to hold just what the status says.
 */
#include "BridgingTest.h"
#include "agent/AgentSm.gen.h"
#include "bridging/LagStatusCodef.gen.h"
#include "bridging/LagStatusCollection.gen.h"
#include "entities/Bridging.gen.h"
#include "entities/IntfVlanId.gen.h"
#include "types/LagStatusDir.gen.h"
#include "types/SandDma.gen.h"
#include "zyl/Activity.h"

namespace Testing {
namespace {

using namespace Hardware::Sand;
using testing::ElementsAre;
using testing::IsEmpty;

class LagProgramming : public BridgingTest {
 protected:
  Zyl::Ptr<LagStatusCollectionSm> collection() const { return creator()->lscsm(); }

  void route(int lag, U16 vlan) {
    chassis->intfVlanIdTable()->internalVlanIdIs(po(lag), Bridging::VlanIdOrNone(vlan));
  }

  Lines routedPorts() const {
    Lines lines;
    for (const auto& [vlan, device] : driver->routedPortIterator()) {
      lines.push_back(Zyl::format("{} {}", vlan, device));
    }
    return lines;
  }

  // An empty part matches each call, so callsOf() returns them all and the filter keeps only
  // deletions of devices and members. A routed port that is unbound does not count.
  Lines deletionsOf(const std::function<void()>& change) const {
    Lines calls = callsOf("", change);
    std::erase_if(calls, [](const std::string& call) {
      return !call.starts_with("sandDmaIfdel") && !call.starts_with("sandDmaLagMemberDel");
    });
    return calls;
  }
};

TEST_F(LagProgramming, ALagReachesTheDriverAndLeavesItMembersFirst) {
  chassis->bridgingConfig()->bridgeMacAddrIs(Umbric::EthAddr("02:00:00:00:00:01"));
  start();
  EXPECT_EQ(driver->maxLags(), 8);
  // The VLAN is known before the LAG exists, so it has to be bound as soon as the device is added,
  // ahead of the members.
  route(2, 1006);
  // The software LAG po1 is added with the destination -1. The first hardware LAG has index 0 and
  // is added with 32768, which is 0x8000 plus the index.
  EXPECT_THAT(callsOf("po",
                      [&] {
                        addLag(1, {1});
                        addLag(2, {2, 3});
                        advance(0);
                      }),
              ElementsAre("sandDmaIfadd(po1, -1, 7, '', 0, false, false, 02:00:00:00:00:01)",
                          "sandDmaLagMemberAdd(po1, et3_1, 0)",
                          "sandDmaIfadd(po2, 32768, 7, '', 0, false, true, 02:00:00:00:00:01)",
                          "sandDmaRoutedPortSet(po2, 1006)", "sandDmaLagMemberAdd(po2, et3_2, 0)",
                          "sandDmaLagMemberAdd(po2, et3_3, 1)"));

  chassis->bridgingConfig()->bridgeMacAddrIs(Umbric::EthAddr("02:00:00:00:00:02"));
  EXPECT_EQ(driver->interface("po2")->macAddr(), "02:00:00:00:00:02");

  // Deleted behind the LAG manager's back, so that the members still hold their ids.
  agent()->verifyEnabledIs(false);
  EXPECT_THAT(callsOf("",
                      [&] {
                        status->lagStatusDel(po(2));
                        advance(0);
                      }),
              ElementsAre("sandDmaLagMemberDel(po2, 0)", "sandDmaLagMemberDel(po2, 1)",
                          "sandDmaIfdel(po2)", "sandDmaRoutedPortSet('', 1006)"));
  // The two ports of po(2) have left the map with their LAG; et(1) of po(1) remains.
  EXPECT_EQ(collection()->memberToLagMapCount(), 1);
}

TEST_F(LagProgramming, AMemberWaitsForTheStartAndLeavesAsARemovalOfItsOwn) {
  // Notes what the configuration holds at the moment of each notice, so that two changes to one
  // entry in a row show up as two lines.
  struct Watcher : SandDmaConfig::NotifieeConst {
    void onLagMember(const Zyl::String8& device) override {
      const char* what = !notifier()->lagMemberHas(device)     ? "gone"
                         : notifier()->lagMember(device).add() ? "added"
                                                               : "removed";
      seen.push_back(Zyl::format("{} {}", device, what));
    }
    Lines seen;
  };
  start();
  addLag(1, {1, 2, 3});
  advance(0);
  Watcher watcher;
  watcher.notifierIs(dmaConfig());
  const auto machine = collection()->lagStatusSm(po(1));
  // While the machine does not count as initialized it must pass nothing on, so the member that
  // leaves below causes no notice.
  machine->initializedIs(false);
  lags->leave(po(1), et(2));
  EXPECT_THAT(watcher.seen, IsEmpty());
  machine->initializedIs(true);
  machine->handleMemberId(et(2));
  // The entry is deleted before the removal is written, so the removal arrives as a new entry and
  // not as a change to the earlier addition.
  EXPECT_THAT(watcher.seen, ElementsAre("et3_2 gone", "et3_2 removed"));
  // The removal still carries the id 1, by which the driver finds the member to delete.
  EXPECT_EQ(dmaConfig()->lagMember("et3_2"), SandDmaConfig::LagMember("po1", "et3_2", 1, false));
  advance(0);
  EXPECT_THAT(driverLags(), ElementsAre("po1 0:et3_1 2:et3_3"));
}

TEST_F(LagProgramming, ItsInputsCanBeReplacedByName) {
  start();
  addLag(1, {1});
  advance(0);
  const Zyl::GenericIf lscsm = Host::byName(collection());
  EXPECT_THAT(
      callsOf("",
              [&] {
                // Each input returns as the same object, so neither taking it away nor giving it
                // back may cause a driver call.
                removeAndRestoreByName(lscsm, {"sandStatus", "intfVlanIdTable", "lagStatusDir"});
                advance(0);
              }),
      IsEmpty());
  const auto another = Bridging::configFactory("another");
  another->bridgeMacAddrIs(Umbric::EthAddr("02:00:00:00:00:02"));
  lscsm("bridgingConfigIs", another);
  EXPECT_EQ(driver->interface("po1")->macAddr(), "02:00:00:00:00:02");
}

TEST_F(LagProgramming, ALagThatCameWhileAnInputWasAwayReachesTheDriverWhenItReturns) {
  // The routing machine sees the LAG's VLAN while this one cannot.
  chassis->verifyEnabledIs(false);
  start();
  // The VLAN stays in the table for all three rounds, so every new po(1) has to be bound to 1006
  // again.
  route(1, 1006);
  const Zyl::GenericIf lscsm = Host::byName(collection());
  for (const std::string input : {"bridgingConfig", "sandStatus", "intfVlanIdTable"}) {
    const Zyl::GenericIf held = lscsm(input);
    lscsm(input + "Is", nullptr);
    addConfiguredLag(1, {1, 2, 3});
    advance(0);
    // The member with id 1 leaves while the input is away. When the input returns, the driver may
    // get only what the status holds by then, the ids 0 and 2.
    lags->leave(po(1), et(2));
    lscsm(input + "Is", held);
    EXPECT_THAT(driverLags(), ElementsAre("po1 0:et3_1 2:et3_3")) << input;
    EXPECT_EQ(driver->routedPort(1006), "po1") << input;
    lags->removeLag(po(1));
    advance(0);
  }
}

TEST_F(LagProgramming, AnotherVlanTableBindsWhatItRoutesAndNothingElse) {
  // The routing machine keeps to the mounted table, whose check fails while this one differs.
  chassis->verifyEnabledIs(false);
  route(1, 1006);
  route(2, 1008);
  const auto swapped = IntfVlanId::tableFactory("swapped");
  // VLAN 1006 passes from po(1) to po(2). When po(1) moves on to 1007 it must not clear the
  // binding that po(2) has taken over, whichever LAG is handled first.
  swapped->internalVlanIdIs(po(1), Bridging::VlanIdOrNone(1007));
  swapped->internalVlanIdIs(po(2), Bridging::VlanIdOrNone(1006));
  const auto empty = IntfVlanId::tableFactory("empty");
  const struct {
    const char* way;
    Zyl::Ptr<IntfVlanId::Table> other;
    bool placedMeanwhile;
    Lines boundMeanwhile;
  } cases[] = {
      {"swapped, placed before", swapped, false, {"1006 po2", "1007 po1"}},
      {"swapped, placed meanwhile", swapped, true, {"1006 po2", "1007 po1"}},
      {"empty, placed before", empty, false, {}},
      {"empty, placed meanwhile", empty, true, {}},
  };
  const Lines mounted = {"1006 po1", "1008 po2"};
  for (const auto& [way, other, placedMeanwhile, boundMeanwhile] : cases) {
    start();
    const auto place = [&] {
      addLag(1, {1});
      addLag(2, {2});
      advance(0);
    };
    // The LAGs come either before the table is exchanged, so that bindings have to change, or
    // after it, so that they are made from the other table at once.
    if (!placedMeanwhile) place();
    const Zyl::GenericIf lscsm = Host::byName(collection());
    lscsm("intfVlanIdTableIs", other);
    if (placedMeanwhile) place();
    EXPECT_EQ(routedPorts(), boundMeanwhile) << way;
    lscsm("intfVlanIdTableIs", chassis->intfVlanIdTable());
    EXPECT_EQ(routedPorts(), mounted) << way;

    // Leaves the other table's bindings in the driver when the agent ends. The new agent starts
    // with the mounted table and has to replace them.
    Host::byName(collection())("intfVlanIdTableIs", other);
    chassis->restartAgent();
    advance(0);
    EXPECT_EQ(routedPorts(), mounted) << way << ", restarted";
    for (const int lag : {1, 2}) lags->removeLag(po(lag));
    advance(0);
    chassis->stopAgent();
  }
}

TEST_F(LagProgramming, ALagThatLeavesWhileAnotherVlanTableIsWatchedLeavesNoVlanBound) {
  // The routing machine keeps to the mounted table, whose check fails while this one differs.
  chassis->verifyEnabledIs(false);
  const auto swapped = IntfVlanId::tableFactory("swapped");
  swapped->internalVlanIdIs(po(1), Bridging::VlanIdOrNone(1007));
  const struct {
    const char* way;
    Zyl::Ptr<IntfVlanId::Table> other;
    bool routedBefore;
  } cases[] = {
      {"empty", IntfVlanId::tableFactory("empty"), false},
      {"empty, routed before", IntfVlanId::tableFactory("empty"), true},
      {"swapped", swapped, false},
      {"none", nullptr, true},
  };
  for (const auto& [way, other, routedBefore] : cases) {
    start();
    addLag(1, {1});
    advance(0);
    if (routedBefore) route(1, 1006);
    const Zyl::GenericIf lscsm = Host::byName(collection());
    lscsm("intfVlanIdTableIs", other);
    // Changes the mounted table only. The collection machine watches another table or none, so its
    // own record of the VLAN is not the one that the driver has bound.
    route(1, 1010);
    EXPECT_EQ(driver->routedPort(1010), "po1") << way;
    lags->removeLag(po(1));
    advance(0);
    // The mounted table still gives po(1) the VLAN 1010, so the binding has to go because the LAG
    // went, not because an entry did.
    EXPECT_THAT(routedPorts(), IsEmpty()) << way;
    lscsm("intfVlanIdTableIs", chassis->intfVlanIdTable());
    EXPECT_THAT(routedPorts(), IsEmpty()) << way << ", pointed back";
    chassis->restartAgent();
    advance(0);
    EXPECT_THAT(routedPorts(), IsEmpty()) << way << ", restarted";
    // The entry outlives the agent, so it has to go before the next round, whose cases differ in
    // whether the LAG was routed beforehand.
    chassis->intfVlanIdTable()->internalVlanIdDel(po(1));
    chassis->stopAgent();
  }
}

TEST_F(LagProgramming, ADirectoryTakenAwayAndHandedBackEndsAsAFreshStart) {
  const auto another = lagStatusDirFactory("another");
  const struct {
    const char* way;
    std::function<void(const Zyl::GenericIf&)> takeAway;
    // Another directory is empty, so all LAGs leave the driver. With no directory at all nothing
    // says that they have gone, and they stay programmed.
    Lines programmedMeanwhile;
  } cases[] = {
      {"at another", [&](const auto& lscsm) { lscsm("lagStatusDirIs", another); }, {}},
      {"away",
       [](const auto& lscsm) { lscsm("lagStatusDirDel"); },
       {"po1 0:et3_1", "po2 0:et3_2 1:et3_3", "po3 0:et3_4 1:et3_5"}},
  };
  for (const auto& [way, takeAway, programmedMeanwhile] : cases) {
    start();
    addLag(1, {1});
    addLag(2, {2, 3});
    addLag(3, {4, 5});
    advance(0);
    const Zyl::GenericIf lscsm = Host::byName(collection());
    takeAway(lscsm);
    EXPECT_EQ(driverLags(), programmedMeanwhile) << way;

    lags->removeLag(po(3));
    addLag(4, {7});
    advance(0);
    // A second member makes the LAG a hardware one under a new status object. The copier takes a
    // pass for each step, and drops the stale object while the directory is away.
    creator()->lagStatusCodef()->backlogQuantumIs(0.0);
    lags->join(po(1), et(6));
    // A single pass leaves the copy of po(1) half done, so the directory is handed back while the
    // copier is still between the old object and the new one.
    Zyl::activityManager().runPass();
    lscsm("lagStatusDirIs", chassis->lagStatusDir());
    advance(0);
    const Lines programmed = driverLags();
    EXPECT_THAT(programmed,
                ElementsAre("po1 0:et3_1 1:et3_6", "po2 0:et3_2 1:et3_3", "po4 0:et3_7"))
        << way;
    const LagId id = status->lagStatus(po(1))->lagDestId().lagId();
    // The member list alone would not show it if the device had kept the destination of the
    // software LAG, so this compares the destination too.
    EXPECT_EQ(driver->interface("po1")->destId(), lagIdToSysAggrPortId(FapType::arad, id)) << way;

    chassis->restartAgent();
    advance(0);
    EXPECT_EQ(driverLags(), programmed) << way;
    for (const int lag : {1, 2, 4}) lags->removeLag(po(lag));
    advance(0);
    chassis->stopAgent();
  }
}

TEST_F(LagProgramming, ALagThatLeftUnseenAcrossARestartLeavesNoDeviceBehind) {
  const auto another = lagStatusDirFactory("another");
  const struct {
    const char* way;
    std::function<void(const Zyl::GenericIf&)> takeAway;
    bool beforeInit;
  } cases[] = {
      {"at another before the start", [&](const auto& lscsm) { lscsm("lagStatusDirIs", another); },
       true},
      {"away before the start", [](const auto& lscsm) { lscsm("lagStatusDirDel"); }, true},
      {"at another after the start", [&](const auto& lscsm) { lscsm("lagStatusDirIs", another); },
       false},
  };
  for (const auto& [way, takeAway, beforeInit] : cases) {
    start();
    addLag(1, {1});
    addLag(2, {2});
    advance(0);
    chassis->stopAgent();
    // No agent sees po(2) leave, and the driver still has its device and member from before the
    // stop.
    lags->removeLag(po(2));
    addLag(3, {3});
    // Building and initializing are separate steps here, so that the directory can be exchanged
    // before the machine starts its work.
    chassis->buildAgent();
    const Zyl::GenericIf lscsm = Host::byName(collection());
    if (beforeInit) takeAway(lscsm);
    chassis->initAgent();
    if (!beforeInit) takeAway(lscsm);
    advance(0);
    lscsm("lagStatusDirIs", chassis->lagStatusDir());
    advance(0);
    // The device po2 is stale since before the start. Clearing it out must still happen if the
    // directory was not in place at that time.
    EXPECT_THAT(driverLags(), ElementsAre("po1 0:et3_1", "po3 0:et3_3")) << way;
    for (const int lag : {1, 3}) lags->removeLag(po(lag));
    advance(0);
    chassis->stopAgent();
  }
}

TEST_F(LagProgramming, ARemovalLeavesAPortThatHasMovedOnAlone) {
  chassis->verifyEnabledIs(false);
  start();
  // The status objects are made by hand, without LAGs in the LAG manager's inputs, which its
  // verification would not accept.
  const auto first = status->lagStatusIs(po(1), {});
  const auto second = status->lagStatusIs(po(2), {});
  first->memberIdIs(et(1), LagMemberId(0));
  first->memberIdIs(et(2), LagMemberId(1));
  advance(0);
  // Both ports move to po(2) while po(1) still lists them, so each has two entries in the status
  // for a time.
  second->memberIdIs(et(1), LagMemberId(4));
  second->memberIdIs(et(2), LagMemberId(5));

  // The two ports leave po(1) in different ways, et(1) as a single member and et(2) with the whole
  // LAG. Either way the map and the configuration have to keep what po(2) wrote.
  first->memberIdDel(et(1));
  status->lagStatusDel(po(1));
  advance(0);
  for (const int port : {1, 2}) EXPECT_EQ(collection()->memberToLagMap(et(port)), po(2));
  EXPECT_EQ(dmaConfig()->lagMember("et3_1"), SandDmaConfig::LagMember("po2", "et3_1", 4, true));
  EXPECT_EQ(dmaConfig()->lagMember("et3_2"), SandDmaConfig::LagMember("po2", "et3_2", 5, true));
}

TEST_F(LagProgramming, TheRoutedPortFollowsTheVlanWhileItIsThisLags) {
  start();
  addLag(1, {1});
  addLag(2, {2});
  advance(0);
  route(1, 1006);
  EXPECT_EQ(driver->routedPort(1006), "po1");
  route(2, 1006);
  // The VLAN was bound to po(2) last, so the entry that po(1) loses must not unbind it.
  chassis->intfVlanIdTable()->internalVlanIdDel(po(1));
  EXPECT_EQ(driver->routedPort(1006), "po2");

  route(1, 1006);
  // The other direction: po(1) has bound 1006 last, and the LAG that leaves altogether must not
  // take the binding along.
  lags->removeLag(po(2));
  advance(0);
  EXPECT_EQ(driver->routedPort(1006), "po1");
  chassis->intfVlanIdTable()->internalVlanIdDel(po(1));
  EXPECT_FALSE(driver->routedPortHas(1006));
}

TEST_F(LagProgramming, ALagThatTheDriverRefusedGetsNoRoutedPort) {
  start();
  driver->failingIs("sandDmaIfadd", true);
  route(1, 1006);
  addLag(1, {1});
  advance(0);
  // A VLAN that changes after the refusal must not be bound either, as the device does not exist,
  // but the machine still records the new number.
  route(1, 1007);
  EXPECT_EQ(dmaConfig()->routedPortCount(), 0);
  EXPECT_EQ(collection()->lagStatusSm(po(1))->internalVlanId().value(), 1007);
}

TEST_F(LagProgramming, AMemberFromBeforeARestartLeavesTheDriverEvenWithoutItsDevice) {
  start();
  addConfiguredLag(1, {1, 2});
  advance(0);
  // The driver has et3_1 as member 0 from the first agent. The new agent finds no kernel device of
  // that name and must still be able to remove the member.
  chassis->kernelNetworkInfoRoot()->interfaceByNameDel("et3_1");
  chassis->restartAgent();
  advance(0);
  lags->leave(po(1), et(1));
  EXPECT_THAT(driverLags(), ElementsAre("po1 1:et3_2"));
}

TEST_F(LagProgramming, ARestartDeletesOnlyWhatNoLongerAgrees) {
  start();
  addLag(1, {1, 2, 3});
  addLag(2, {4, 5});
  addLag(3, {6, 7});
  addLag(4, {8});
  advance(0);
  const Lines before = driverLags();
  // Also serves below, where the agent has already been stopped.
  const auto restart = [&] {
    chassis->restartAgent();
    advance(0);
  };
  EXPECT_THAT(deletionsOf(restart), IsEmpty());
  EXPECT_EQ(driverLags(), before);

  // As if the agent had ended before these changes reached the driver.
  chassis->stopAgent();
  lags->leave(po(1), et(1));
  // The status is edited directly, as no manager runs. et(1) loses its id 0 and et(2) goes from 1
  // to 5, so the members 0 and 1 in the driver are both out of date, while et(3) with 2 still
  // agrees.
  status->lagStatus(po(1))->memberIdDel(et(1));
  status->lagStatus(po(1))->memberIdIs(et(2), LagMemberId(5));
  // A device with another destination has to be deleted and added anew. Its members go with it, so
  // no member deletions are listed for po2.
  status->lagStatus(po(2))->lagDestIdIs({true, true, LagId(7), {}});
  lags->removeLag(po(3));
  status->lagStatusDel(po(3));
  EXPECT_THAT(deletionsOf(restart),
              ElementsAre("sandDmaLagMemberDel(po1, 0)", "sandDmaLagMemberDel(po1, 1)",
                          "sandDmaIfdel(po2)", "sandDmaIfdel(po3)"));
  EXPECT_THAT(driverLags(),
              ElementsAre("po1 2:et3_3 5:et3_2", "po2 0:et3_4 1:et3_5", "po4 0:et3_8"));
}

TEST_F(LagProgramming, WhatChangesBetweenTheStartAndTheCopyIsClearedOutToo) {
  start();
  addLag(1, {1, 2, 3});
  addLag(2, {4, 5, 6});
  addLag(3, {7, 8});
  advance(0);
  chassis->stopAgent();
  lags->leave(po(2), et(4));
  lags->removeLag(po(3));
  chassis->startAgent();
  // This change comes after the start but before the deferred copy, so the driver still holds a
  // member that the first look at the status may have found in order.
  lags->leave(po(1), et(1));
  advance(0);
  EXPECT_THAT(driverLags(), ElementsAre("po1 1:et3_2 2:et3_3", "po2 1:et3_5 2:et3_6"));
  // po(2) no longer matched its stored members and was placed afresh. The stored LAGs held 0, 1
  // and 2, so it got index 3, and 0x8000 plus 3 is the destination.
  EXPECT_EQ(driver->interface("po2")->destId(), 0x8003);
}

TEST_F(LagProgramming, ASecondHopLagIsOnlyMirrored) {
  start();
  const auto lag = lagStatusFactory(po(1), {});
  lag->memberIdIs(et(1), LagMemberId(3));
  status->l3SecondHopLagStatusIs(lag);
  const auto mirror = collection()->l3SecondHopLagStatusSm(po(1));
  EXPECT_EQ(mirror->memberId(et(1)), LagMemberId(3));
  lag->memberIdDel(et(1));
  EXPECT_EQ(mirror->memberIdCount(), 0);
  status->l3SecondHopLagStatusDel(po(1));
  EXPECT_EQ(collection()->l3SecondHopLagStatusSmCount(), 0);
  // Nothing of this LAG may reach the DMA configuration; its member ids are only copied into the
  // mirror.
  EXPECT_EQ(dmaConfig()->lagMemberCount(), 0);
}

TEST_F(LagProgramming, VerificationChecksRoutedPortsAndThenMembers) {
  start();
  addLag(1, {1});
  route(1, 1006);
  advance(0);
  dmaConfig()->lagMemberDel("et3_1");
  collection()->doVerify();
  EXPECT_THAT(takeVerificationFailures(), ElementsAre("lagMember.add()"));
  route(2, 1007);
  collection()->doVerify();
  // The entry of et3_1 is still missing, so the empty result also shows that the check ends at the
  // routed port without looking at members.
  EXPECT_THAT(takeVerificationFailures(), IsEmpty()) << "a routed LAG is not in the driver yet";
  dmaConfig()->routedPortDel(1006);
  collection()->doVerify();
  // Now the routed port 1006 is missing as well. Its condition is the only one reported, as it
  // comes before the one for the members.
  EXPECT_THAT(takeVerificationFailures(), ElementsAre("deviceNameCorrect == deviceNameSet"));
}

TEST_F(LagProgramming, AStartWhosePreconditionsFailSaysWhyAndLeavesNoAgent) {
  // Makes a switch that turns the failure of one driver call on or off. The name is captured by
  // copy, as the switch outlives this call.
  const auto failing = [&](const char* call) {
    return [=, this](bool broken) { driver->failingIs(call, broken); };
  };
  const auto topologies = chassis->brTopoStatus();
  const struct {
    std::function<void(bool)> brokenIs;
    const char* text;
  } cases[] = {
      {failing("sandDmaProcSandDmaPresent"), "the DMA driver is not present"},
      {failing("sandDmaSetLagMode"), "refused the LAG mode Arad-1024x64"},
      {failing("sandDmaAllocateStpState"), "no spanning-tree state"},
      {[&](bool broken) { status->oldestFapInSystemIs(broken ? FapType::petraB : FapType::arad); },
       "no LAG mode for the chip kind petraB"},
      {[&](bool broken) { status->maxLagsIs(broken ? 0x10000 : 8); }, "maxLags is 0"},
      {[&](bool broken) { status->maxMembersPerLagIs(broken ? 0 : 8); }, "maxMembersPerLag is 0"},
      {[&](bool broken) { topologies->maximumTopologiesSupportedIs(511 + broken); },
       "SwTopoId::max() >="},
      {[&](bool broken) { topologies->maximumMstpInstancesIs(511 + broken); },
       "SwTopoId::max() >="},
  };
  for (const auto& [brokenIs, text] : cases) {
    // Each fault is undone before the next case, so that every start fails for its own reason; the
    // start after the loop shows that none is left. For the topology limits, 511 + broken is 512
    // with the fault and 511 without.
    brokenIs(true);
    EXPECT_RAISES(chassis->startAgent(), Zyl::Exception, text);
    EXPECT_FALSE(chassis->root());
    brokenIs(false);
  }
  chassis->startAgent();
}

}  // namespace
}  // namespace Testing
