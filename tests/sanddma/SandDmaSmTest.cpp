/*
 * Drives one state machine through its configuration, CLI and kernel inputs, then compares the
 * driver calls it makes and the status it publishes with what is expected. Most tests use a
 * fixture that builds the machine alone on entities they change directly. The driver is a
 * singleton that records calls, and calls() also empties that recording, so an expectation covers
 * only what happened since the previous one. Failures are injected in the same driver. The last
 * test runs a whole agent instead, because it needs a scheduled verification pass that can stop
 * the process.
 */
#include <cstdlib>
#include <filesystem>

#include "agent/Root.gen.h"
#include "agent/Verification.h"
#include "driver/Driver.h"
#include "halcyr/Halcyr.h"
#include "sanddma/SandDmaSm.gen.h"
#include "support/ChassisTest.h"
#include "zyl/ActivityLock.h"

namespace Hardware::Sand {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Testing::Lines;

const Umbric::EthAddr firstMac("02:00:00:00:00:01");
const Umbric::EthAddr secondMac("02:00:00:00:00:02");

// The fields stand in the order in which sandDmaIfadd prints them. The destination also decides
// the recorded LAG: 0xc05 is printed as 3077 and recorded as LagId(5), 0xc06 as LagId(6), while
// 0xffffffff is printed as -1 and recorded as LagId::null().
SandDmaConfig::SwitchPort switchPort(const char* name, U32 destId, Umbric::EthAddr mac = firstMac) {
  return {name, destId, 7, "", 0, false, true, mac};
}

// The device name is derived from the interface name, so Ethernet3/1 becomes et3_1 and
// Port-Channel5 becomes po5. The VLAN is the key of the entry, which is why the tests delete
// routed ports by VLAN.
SandDmaConfig::RoutedPort routedPort(const char* intf, U32 vlanId) {
  return {intfDeviceName(Umbric::IntfId(intf)), vlanId, Umbric::IntfId(intf)};
}

/// The machine by itself, so that every driver call is its own.
class DmaMachine : public testing::Test {
 protected:
  DmaMachine() {
    // Fetching the table asks the driver for its LAGs. Doing so before recording starts keeps
    // sandDmaListLags() out of the first expectation of each test.
    status->getSandDmaLags();
    driver->recordingIs(true);
  }

  Lines calls() const { return driver->takeCalls(); }
  LagDevice record(const char* lag) const { return status->sandDmaLags()->lagDevice(lag); }
  void join(const char* lag, const char* member, U32 id) {
    config->lagMemberIs({lag, member, id, true});
  }
  // A member leaves through an entry whose last field is false. Deleting the entry alone removes
  // nothing from the LAG, so the delete here only clears the way for the new entry.
  void leave(const char* lag, const char* member, U32 id) {
    config->lagMemberDel(member);
    config->lagMemberIs({lag, member, id, false});
  }
  void route(const char* intf, U32 vlanId) { config->routedPortIs(routedPort(intf, vlanId)); }
  void createPo5() {
    config->switchPortIs(switchPort("po5", 0xc05));
    // Drops the creation call, so that a test's next expectation starts after it.
    calls();
  }

  // The machine is not handed a driver by its factory. It reaches this same singleton, so what a
  // test sets here governs the machine's calls.
  const Zyl::Ptr<SandDmaDriver> driver = Zyl::singleton<SandDmaDriver>();
  const Zyl::Ptr<SandDmaConfig> config = sandDmaConfigFactory("config");
  const Zyl::Ptr<SandDmaStatus> status = sandDmaStatusFactory("status");
  const Zyl::Ptr<CliConfig> cli = cliConfigFactory("cli");
  const Zyl::Ptr<KernelNetworkInfo::Root> kernel = KernelNetworkInfo::rootFactory("kernel");
  // Declared last, so that its inputs exist when it is built and outlive it when the fixture goes.
  // It is not const because some tests replace it or drop it.
  Zyl::Ptr<SandDmaSm> machine = sandDmaSmFactory(config, status, cli, kernel);
};

TEST_F(DmaMachine, CreatesAndRemovesSwitchPorts) {
  status->sandDmaLagsIs(nullptr);  // Nobody has fetched the LAG table yet.
  config->switchPortIs({"po5", 0xc05, 7, "pandrel0", 2, true, false, firstMac});
  config->switchPortIs(switchPort("po6", 0xffffffff));
  // The listing is asked for once, by the first port that needs the table; the second port finds
  // it there.
  EXPECT_THAT(calls(),
              ElementsAre("sandDmaListLags()",
                          "sandDmaIfadd(po5, 3077, 7, pandrel0, 2, true, false, 02:00:00:00:00:01)",
                          "sandDmaIfadd(po6, -1, 7, '', 0, false, true, 02:00:00:00:00:01)"));
  EXPECT_EQ(record("po5"), LagDevice("po5", LagId(5)));
  EXPECT_EQ(record("po6"), LagDevice("po6", LagId::null()));
  EXPECT_TRUE(status->switchPort("po5").created());

  config->switchPortDel("po5");
  EXPECT_THAT(calls(), ElementsAre("sandDmaIfdel(po5)"));
  EXPECT_FALSE(status->sandDmaLags()->lagDeviceHas("po5"));
  EXPECT_FALSE(status->switchPortHas("po5"));
}

TEST_F(DmaMachine, AnEntryWithEitherANameOrAMacIsCreated) {
  config->switchPortIs(switchPort("po5", 0xc05, Umbric::EthAddr()));
  config->switchPortIs(switchPort("", 0xc06));
  EXPECT_THAT(calls(),
              ElementsAre("sandDmaIfadd(po5, 3077, 7, '', 0, false, true, 00:00:00:00:00:00)",
                          "sandDmaIfadd('', 3078, 7, '', 0, false, true, 02:00:00:00:00:01)"));
  EXPECT_TRUE(status->switchPort("po5").created());
  // The driver refuses a port without a name, yet it was a port and not a removal.
  EXPECT_EQ(status->switchPort(""), SandDmaStatus::SwitchPort("", false));
}

TEST_F(DmaMachine, KeepsTheRecordOfACreatedPortWhateverItsDestination) {
  // What a restarted agent finds of its predecessor is written afresh.
  LagDevice inherited("po5", LagId(5));
  inherited.lagMemberDeviceIs({"et3_9", LagMemberId(9)});
  status->sandDmaLags()->lagDeviceIs(inherited);
  createPo5();
  EXPECT_EQ(record("po5"), LagDevice("po5", LagId(5)));

  join("po5", "et3_1", 1);
  route("Port-Channel5", 10);
  // The port already counts as created, so from here on a rewrite must update its record and not
  // start it afresh as the first creation did.
  config->switchPortIs(switchPort("po5", 0xc05, secondMac));
  EXPECT_EQ(driver->interface("po5")->macAddr(), secondMac.stringValue());

  // Neither a new MAC nor a LAG that loses its hardware LAG, gets one back or moves to another
  // takes the members and the routed port away.
  for (const auto& [destId, lagId] :
       {std::pair{0xc05U, LagId(5)}, {0xffffffffU, LagId::null()}, {0xc06U, LagId(6)}}) {
    config->switchPortIs(switchPort("po5", destId, secondMac));
    // The comparison covers the whole record, so the member and the VLAN set before the loop must
    // survive each of the three steps.
    LagDevice expected("po5", lagId);
    expected.lagMemberDeviceIs({"et3_1", LagMemberId(1)});
    expected.routedVlanIdIs(Bridging::VlanIdOrNone(10));
    EXPECT_EQ(record("po5"), expected) << destId;
  }
}

TEST_F(DmaMachine, PublishesWhatTheDriverMadeOfASwitchPort) {
  driver->failingIs("sandDmaIfadd", true);
  createPo5();
  EXPECT_EQ(status->switchPort("po5"), SandDmaStatus::SwitchPort("po5", false));

  driver->failingDelAll();
  // With the failures off, another write of the entry is enough to get the port created; the
  // earlier refusal is not final.
  config->switchPortIs(switchPort("po5", 0xc05, secondMac));
  EXPECT_TRUE(status->switchPort("po5").created());

  driver->failingIs("sandDmaIfdel", true);
  config->switchPortDel("po5");
  // The driver refused the removal and still has the port, so the status goes on saying that it is
  // created.
  EXPECT_TRUE(status->switchPort("po5").created());
  // The LAG record went with the entry despite the refusal. Routing the port channel now must not
  // bring a record back, although the status still calls the port created.
  route("Port-Channel5", 10);
  EXPECT_EQ(status->sandDmaLags()->lagDeviceCount(), 0U);
}

TEST_F(DmaMachine, AddsAMemberOnceItsDeviceExists) {
  createPo5();
  // Without a kernel device the member is recorded at once, but the driver call waits until et3_1
  // appears.
  join("po5", "et3_1", 4);
  EXPECT_THAT(calls(), IsEmpty());
  EXPECT_TRUE(record("po5").lagMemberDeviceHas("et3_1"));

  kernel->interfaceByNameIs("et3_1");
  EXPECT_THAT(calls(), ElementsAre("sandDmaLagMemberAdd(po5, et3_1, 4)"));
  EXPECT_EQ(machine->deferredLagMemberCount(), 0U);

  // Neither the loss of its device nor that of its entry removes a member.
  kernel->interfaceByNameDel("et3_1");
  kernel->interfaceByNameIs("et3_1");
  config->lagMemberDel("et3_1");
  EXPECT_THAT(calls(), IsEmpty());

  // The entry is already gone, so the new one with false is what brings the call. The driver is
  // told the member's id, 4, and not its name.
  leave("po5", "et3_1", 4);
  EXPECT_THAT(calls(), ElementsAre("sandDmaLagMemberDel(po5, 4)"));
  EXPECT_EQ(record("po5").lagMemberDeviceCount(), 0U);
}

TEST_F(DmaMachine, NeverTellsTheDriverOfAMemberThatLeftWhileWaiting) {
  createPo5();
  join("po5", "et3_1", 4);
  leave("po5", "et3_1", 4);
  // The device comes after the member has left. Had the wait outlived leave(), a
  // sandDmaLagMemberAdd would be recorded here.
  kernel->interfaceByNameIs("et3_1");
  EXPECT_THAT(calls(), IsEmpty());
  EXPECT_EQ(record("po5").lagMemberDeviceCount(), 0U);
}

TEST_F(DmaMachine, FilesAMemberOfAnUnknownLagUnderTheLagsName) {
  // Leaving a LAG that has no record must not create one, whereas joining does, even without a
  // switch port of that name. Zero is a valid member id.
  leave("po7", "et3_1", 0);
  EXPECT_EQ(status->sandDmaLags()->lagDeviceCount(), 0U);
  join("po7", "et3_1", 0);
  EXPECT_EQ(status->sandDmaLags()->lagDeviceCount(), 1U);
  EXPECT_TRUE(record("po7").lagMemberDeviceHas("et3_1"));
}

TEST_F(DmaMachine, ChangesNothingForAnIdOrVlanOutOfRange) {
  createPo5();
  // Both values must be rejected before anything is recorded, deferred or sent: 65 lies above
  // LagMemberId::null, and 4095 is one more than the largest VLAN allowed. The exceptions do not
  // reach the writer of the entry but are collected as escaped ones.
  join("po5", "et3_1", 65);
  route("Port-Channel5", 4095);
  EXPECT_THAT(
      Testing::takeEscapedExceptions(),
      ElementsAre("LagMemberId::value < LagMemberId::min or > LagMemberId::null not allowed",
                  "VlanIdOrNone::value > 4094 not allowed"));
  EXPECT_THAT(calls(), IsEmpty());
  EXPECT_EQ(record("po5"), LagDevice("po5", LagId(5)));
  EXPECT_EQ(machine->deferredLagMemberCount(), 0U);
}

TEST_F(DmaMachine, UnderSimulationOnlyRecordsMembersButRoutedPortsStillWait) {
  setenv("SIMULATION_VMID", "", 1);
  createPo5();
  join("po5", "et3_1", 1);
  // Two members join and one leaves, so a count of 1 shows that both changes reach the record
  // although neither reaches the driver.
  join("po5", "et3_2", 2);
  leave("po5", "et3_2", 2);
  route("Ethernet3/1", 10);
  EXPECT_THAT(calls(), IsEmpty());
  EXPECT_EQ(record("po5").lagMemberDeviceCount(), 1U);

  // The arrival programs the waiting routed port only. The member of the same name was never
  // deferred, so no sandDmaLagMemberAdd appears.
  kernel->interfaceByNameIs("et3_1");
  EXPECT_THAT(calls(), ElementsAre("sandDmaRoutedPortSet(et3_1, 10)"));
}

TEST_F(DmaMachine, RoutedPortsFollowTheirParentDevice) {
  route("Ethernet3/1", 10);
  route("Ethernet3/1.100", 11);
  route("Ethernet3/10", 12);
  route("Vlan13", 13);
  // A subinterface waits for its parent, so the arrival of et3_1.100 itself sets nothing off. The
  // VLAN interface is not programmed even when its device comes.
  kernel->interfaceByNameIs("et3_1.100");
  kernel->interfaceByNameIs("vlan13");
  EXPECT_THAT(calls(), IsEmpty());

  const Lines both{"sandDmaRoutedPortSet(et3_1, 10)", "sandDmaRoutedPortSet(et3_1.100, 11)"};
  // The parent brings its own port and the subinterface, but not Ethernet3/10, whose device name
  // merely begins with the same characters.
  kernel->interfaceByNameIs("et3_1");
  EXPECT_EQ(calls(), both);
  kernel->interfaceByNameDel("et3_1.100");
  // The one still waiting is Ethernet3/10. Losing the subinterface's own device has put nothing
  // back on the list.
  EXPECT_EQ(machine->deferredRoutedPortCount(), 1U);

  // Losing the parent makes no driver call, but both ports wait again and are programmed anew on
  // its return.
  kernel->interfaceByNameDel("et3_1");
  EXPECT_THAT(calls(), IsEmpty());
  kernel->interfaceByNameIs("et3_1");
  EXPECT_EQ(calls(), both);
}

TEST_F(DmaMachine, ARoutedPortWhoseDeviceExistsIsProgrammedAtOnce) {
  kernel->interfaceByNameIs("et3_1");
  route("Ethernet3/1", 10);
  // The kernel has no et3_1.100 here; the parent's presence is enough.
  route("Ethernet3/1.100", 11);
  EXPECT_THAT(calls(), ElementsAre("sandDmaRoutedPortSet(et3_1, 10)",
                                   "sandDmaRoutedPortSet(et3_1.100, 11)"));
  EXPECT_EQ(machine->deferredRoutedPortCount(), 0U);
}

TEST_F(DmaMachine, AWaitingRoutedPortIsReadAfreshWhenItsDeviceComes) {
  route("Ethernet3/1", 10);
  route("Ethernet3/1", 20);  // The interface moves to another VLAN,
  config->routedPortDel(10);
  route("Ethernet3/2", 30);  // this VLAN to another interface,
  route("Ethernet3/3", 30);
  route("Ethernet3/4", 40);  // and this one goes.
  config->routedPortDel(40);
  // Deleting a VLAN's entry is passed on at once, without waiting for a device.
  EXPECT_THAT(calls(), ElementsAre("sandDmaRoutedPortSet('', 10)", "sandDmaRoutedPortSet('', 40)"));

  // Each arrival looks up the present configuration: et3_1 gets 20 and not 10, et3_3 gets 30, and
  // et3_2 and et3_4 get nothing because no entry names them now.
  for (const char* device : {"et3_1", "et3_2", "et3_3", "et3_4"}) kernel->interfaceByNameIs(device);
  EXPECT_THAT(calls(),
              ElementsAre("sandDmaRoutedPortSet(et3_1, 20)", "sandDmaRoutedPortSet(et3_3, 30)"));

  // These devices no longer carry a routed port, so their loss must not make anything wait.
  kernel->interfaceByNameDel("et3_2");
  kernel->interfaceByNameDel("et3_4");
  EXPECT_EQ(machine->deferredRoutedPortCount(), 0U);
}

TEST_F(DmaMachine, ALeftoverMemberDoesNotHoldUpRoutedPorts) {
  join("po5", "et3_1", 1);
  // The machine still has et3_1 down as a waiting member, but there is no entry left to add. The
  // arrival must drop that wait and go on to the routed port.
  config->lagMemberDel("et3_1");
  route("Ethernet3/1", 10);
  kernel->interfaceByNameIs("et3_1");
  EXPECT_THAT(calls(), ElementsAre("sandDmaRoutedPortSet(et3_1, 10)"));
  EXPECT_EQ(machine->deferredLagMemberCount(), 0U);
}

TEST_F(DmaMachine, RecordsThePortChannelsVlanOnlyWhileItIsCreatedAndRouted) {
  // Records that the driver's listing brought count as well.
  LagDevice inherited("po6", LagId(6));
  inherited.routedVlanIdIs(Bridging::VlanIdOrNone(10));
  status->sandDmaLags()->lagDeviceIs(inherited);
  createPo5();
  route("Port-Channel5", 10);
  route("Port-Channel6", 11);
  // The driver is told of both ports, but only po5 was created through the configuration. The
  // record of po6 therefore keeps its inherited VLAN 10 although the port is now routed on 11.
  EXPECT_THAT(calls(),
              ElementsAre("sandDmaRoutedPortSet(po5, 10)", "sandDmaRoutedPortSet(po6, 11)"));
  EXPECT_EQ(record("po5").routedVlanId().value(), 10);
  EXPECT_EQ(record("po6"), inherited);

  // Deleting VLAN 10 clears it from both records that hold it, including the inherited one of po6.
  config->routedPortDel(10);
  EXPECT_EQ(record("po5"), LagDevice("po5", LagId(5)));
  EXPECT_EQ(record("po6"), LagDevice("po6", LagId(6)));

  route("Port-Channel5", 20);
  route("Port-Channel5", 21);
  // The record has already moved on to 21, so the late removal of 20 must not clear it.
  config->routedPortDel(20);
  EXPECT_EQ(record("po5").routedVlanId().value(), 21);
}

TEST_F(DmaMachine, ReplaysNothingButKnowsOlderRoutedPortsWhenTheirDeviceFlaps) {
  // With no machine alive the following changes go unseen, and the next machine finds them in
  // place when it starts.
  machine = nullptr;
  kernel->interfaceByNameIs("et3_1");
  route("Ethernet3/1", 10);
  createPo5();
  config->virtualMacIs(firstMac);
  machine = sandDmaSmFactory(config, status, cli, kernel);
  EXPECT_THAT(calls(), IsEmpty());

  // Losing and regaining the device shows that the new machine had noted VLAN 10 for et3_1 at its
  // start, although it programmed nothing then.
  kernel->interfaceByNameDel("et3_1");
  kernel->interfaceByNameIs("et3_1");
  EXPECT_THAT(calls(), ElementsAre("sandDmaRoutedPortSet(et3_1, 10)"));
}

TEST_F(DmaMachine, ProgramsBothSflowPairsAndFollowsTheEnforcementFlag) {
  // A change to either pair, or to the flag, sends both pairs, the untouched one with its current
  // values.
  config->sflowSampleRateAradIs({1000, 1024});
  EXPECT_THAT(calls(), ElementsAre("sandDmaSflowSampleRateSet(0, 0, false, petraB)",
                                   "sandDmaSflowSampleRateSet(1000, 1024, false, arad)"));
  config->sflowSampleRatePetraIs({500, 512});
  EXPECT_EQ(calls().size(), 2U);
  cli->sandDmaEnforceSflowSamplingRateIs(true);
  EXPECT_THAT(calls(), ElementsAre("sandDmaSflowSampleRateSet(500, 512, true, petraB)",
                                   "sandDmaSflowSampleRateSet(1000, 1024, true, arad)"));
  // A fresh CLI configuration has the flag off, as the first calls of this test show. Swapping it
  // in ends the enforcement, so the drops are disabled and no rates are sent.
  machine->sysCliConfigIs(cliConfigFactory("other"));
  EXPECT_THAT(calls(),
              ElementsAre("sandDmaDisableSflowDrops(petraA)", "sandDmaDisableSflowDrops(arad)"));
}

TEST_F(DmaMachine, TakesOnlyTheSingleValuesOfAnotherConfiguration) {
  const auto other = sandDmaConfigFactory("other");
  other->virtualMacIs(firstMac);
  other->peerRouterMacIs(secondMac);
  other->switchPortIs(switchPort("po5", 5));
  // The switch port of the new configuration brings no sandDmaIfadd. Both rate pairs are sent even
  // though they are still zero.
  machine->configIs(other);
  EXPECT_THAT(calls(), ElementsAre("sandDmaVirtualMacSet(02:00:00:00:00:01)",
                                   "sandDmaSflowSampleRateSet(0, 0, false, petraB)",
                                   "sandDmaSflowSampleRateSet(0, 0, false, arad)",
                                   "sandDmaPeerRouterMacSet(02:00:00:00:00:02)"));
}

TEST_F(DmaMachine, TracesEveryRefusalAndStillPassesVerification) {
  kernel->interfaceByNameIs("et3_1");
  // Enforcement is turned on while the driver still accepts calls, so that turning it off below is
  // a change and produces its two calls.
  cli->sandDmaEnforceSflowSamplingRateIs(true);
  calls();
  driver->failAtRandom(1.0, 1);
  const Testing::TraceCapture trace("SandDma/0");

  config->switchPortIs(switchPort("po5", 5));
  join("po5", "et3_1", 1);
  leave("po5", "et3_1", 1);
  config->switchPortDel("po5");
  route("Ethernet3/1", 10);
  route("Ethernet3/1", 20);
  config->routedPortDel(10);
  config->virtualMacIs(firstMac);
  config->peerRouterMacIs(secondMac);
  config->sflowSampleRateAradIs({1, 1});
  cli->sandDmaEnforceSflowSamplingRateIs(false);
  machine->doVerify();

  const Lines refused = calls();
  // Four calls come from the switch port and its member, three from the routed ports, two from the
  // MACs, two from the sample rates and two from ending enforcement: 4 + 3 + 2 + 2 + 2 = 13.
  EXPECT_EQ(refused.size(), 13U);
  for (const auto& call : refused) EXPECT_THAT(trace.text(), HasSubstr(call + " refused"));
}

TEST_F(DmaMachine, LeavesRecordsInTheTraceRing) {
  // The process id keeps test processes that run side by side from sharing a file.
  const auto path = std::filesystem::path(testing::TempDir()) / Zyl::format("ring{}", getpid());
  createPo5();
  Halcyr::openTraceFile(path);
  join("po5", "et3_1", 1);
  kernel->interfaceByNameIs("et3_1");
  Halcyr::closeTraceFile();
  // One expression for all three records also checks their order: the deferral, its processing
  // once the device is there, and the driver's result.
  EXPECT_THAT(Halcyr::readTraceFile(path),
              testing::ContainsRegex("deferred adding et3_1 to po5.*processing deferred member "
                                     "et3_1 for lag po5.*sandDmaLagMemberAdd returned 0"));
  std::filesystem::remove(path);
}

TEST_F(DmaMachine, DoesNothingWithoutItsInputs) {
  machine = sandDmaSmFactory(config, nullptr, nullptr, nullptr);
  config->switchPortIs(switchPort("po5", 5));
  join("po5", "et3_1", 1);
  route("Port-Channel5", 10);
  config->sflowSampleRateAradIs({1, 1});
  machine->handleSandDmaEnforceSflowSamplingRate();

  // Without a configuration nothing can notify the machine, so its handlers are called directly.
  // Each has to cope with the missing input by itself.
  machine = sandDmaSmFactory(nullptr, status, cli, kernel);
  machine->handleSwitchPort("po5");
  machine->handleLagMember("et3_1");
  machine->handleRoutedPort(10);
  machine->handleSflowSampleRate();
  machine->doVerify();
  kernel->interfaceByNameIs("et3_1");
  kernel->interfaceByNameDel("et3_1");
  // The recording has not been taken since the test began, so this covers both machines.
  EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(DmaMachine, AsksTheDriverWhatIsUpUnlessSimulated) {
  Zyl::ActivityUnlockAnchor::lock().releasableIs(false);
  driver->upDevicesTextIs(" pandrel0  pandrel1");
  EXPECT_EQ(machine->devUp(), " pandrel0  pandrel1");
  setenv("SIMULATION_VMID", "1", 1);
  EXPECT_EQ(machine->devUp(), "");
  Zyl::ActivityUnlockAnchor::lock().releasableIs(true);

  EXPECT_RAISES(machine->devUpForSimulationPythonObjIs(4096), Zyl::InternalException,
                "no Python interpreter");
}

using DmaInAgentDeathTest = Testing::ChassisTest;

TEST_F(DmaInAgentDeathTest, ADeviceOnTwoVlansStopsTheAgentUnlessTheMachineIsGone) {
  chassis->startAgent();
  dmaConfig()->routedPortIs(routedPort("Ethernet3/1", 10));
  dmaConfig()->routedPortIs(routedPort("Ethernet3/1.100", 20));
  Testing::advance(0);

  // The entry for VLAN 10 stays, so et3_1 is now on 10 and 30. The subinterface on VLAN 20 counts
  // as a device of its own.
  dmaConfig()->routedPortIs(routedPort("Ethernet3/1", 30));
  doScheduleVerify(agent());
  // The check is only scheduled so far. It runs in the child process of the death test, which
  // leaves it still pending in this one.
  EXPECT_DEATH(Testing::advance(0), "Same routed device seen on multiple VLANs");

  chassis->dmaReadySmIs(nullptr);  // It holds the machine too.
  creator()->sandDmaSmDel();
  // The pending check now runs here and must pass, although the configuration still has the device
  // on two VLANs. That works only if both holders have let go of the machine.
  Testing::advance(0);
}

}  // namespace
}  // namespace Hardware::Sand
