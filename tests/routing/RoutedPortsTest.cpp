/*
 * Follows the internal VLAN of a routed port from the chassis table through the agent's DMA
 * configuration to the driver, and tests the repair that compares the driver's own listing with
 * that table. configured() reads the path at the DMA configuration, which needs a running agent,
 * and programmed() reads it at the driver. Table and driver outlive the agent, and the restart
 * tests rely on it: they change the table while no agent runs and expect the next start to catch
 * up.
 */
#include <cstdio>
#include <map>
#include <random>

#include "agent/AgentSm.gen.h"
#include "agent/Root.gen.h"
#include "chassis/BridgingAgents.gen.h"
#include "chassis/ByName.h"
#include "entities/IntfVlanId.gen.h"
#include "entities/KernelNetworkInfo.gen.h"
#include "routing/RoutedPortLine.h"
#include "routing/RoutedPortRepair.h"
#include "routing/RoutedPorts.gen.h"
#include "support/ChassisTest.h"
#include "types/SandDma.gen.h"

namespace Hardware::Sand {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Testing::takeVerificationFailures;
using Umbric::EthAddr;
using Umbric::IntfId;
using Ports = std::map<U32, std::string>;

const std::string header = "routed ports internal vlan mapping:\n";

class RoutedPorts : public Testing::ChassisTest {
 protected:
  RoutedPorts() {
    for (const char* device : {"et3_1", "et3_2", "po5"}) {
      chassis->kernelNetworkInfoRoot()->interfaceByNameIs(device);
    }
  }

  // A `vlanId` of 0 leaves the port in the table without a VLAN, while unroute() removes its
  // entry.
  void route(const char* name, U16 vlanId) {
    chassis->intfVlanIdTable()->internalVlanIdIs(IntfId(name), Bridging::VlanIdOrNone(vlanId));
  }
  void unroute(const char* name) { chassis->intfVlanIdTable()->internalVlanIdDel(IntfId(name)); }

  Ports programmed() const {
    Ports ports;
    for (const auto& entry : driver->routedPortIterator()) ports.insert(entry);
    return ports;
  }

  Ports configured() const {
    Ports ports;
    for (const auto& [vlanId, port] : dmaConfig()->routedPortIterator()) {
      ports.emplace(vlanId, port.devName());
    }
    return ports;
  }

  Testing::Lines verify() {
    agent()->doVerify();
    return takeVerificationFailures();
  }

  /// The virtual router MAC `tesk`, and `peer` as the peer's router MAC.
  void startWithRouterMacs() {
    chassis->vrMacStatus()->teskVirtualMacIs(tesk);
    chassis->mlagStatus()->peerMacAddrIs(peer);
    chassis->mlagStatus()->peerMacRoutingEnabledIs(true);
    chassis->startAgent();
  }

  const EthAddr tesk{"02:00:00:00:00:01"}, peer{"02:00:00:00:00:02"}, next{"02:00:00:00:00:03"};

  // Runs the repair by itself, on the fixture's table and the given listing. Reads are filtered
  // out, so the expectations need to list only the calls that change bindings, in order.
  Testing::Lines callsOfRepair(const std::string& text) {
    driver->procTextIs(text);
    driver->recordingIs(true);
    repairRoutedPorts(*chassis->intfVlanIdTable());
    Testing::Lines calls = driver->takeCalls();
    std::erase_if(calls, [](const auto& call) { return call.starts_with("readProcSandDma"); });
    return calls;
  }
};

TEST_F(RoutedPorts, FollowTheirVlanWithoutAGap) {
  route("Ethernet3/1", 10);
  chassis->startAgent();
  EXPECT_EQ(programmed(), (Ports{{10, "et3_1"}}));

  driver->recordingIs(true);
  route("Ethernet3/1", 11);
  // The new VLAN is bound before the old one is cleared, so the port is never left without one. A
  // set with no device name is what clears a VLAN.
  EXPECT_THAT(driver->takeCalls(),
              ElementsAre("sandDmaRoutedPortSet(et3_1, 11)", "sandDmaRoutedPortSet('', 10)"));

  route("Ethernet3/1", 0);
  EXPECT_THAT(programmed(), IsEmpty());
  EXPECT_THAT(verify(), IsEmpty());
}

TEST_F(RoutedPorts, AVlanHandedOnStaysWithItsNewHolder) {
  chassis->startAgent();
  route("Ethernet3/1", 10);
  route("Ethernet3/2", 11);
  // Both ports now name VLAN 10 and the later one holds it. When Ethernet3/1 then leaves 10 for
  // 11, it must not clear a VLAN that has passed to et3_2.
  route("Ethernet3/2", 10);
  route("Ethernet3/1", 11);
  EXPECT_EQ(programmed(), (Ports{{10, "et3_2"}, {11, "et3_1"}}));
  EXPECT_THAT(verify(), IsEmpty());
}

TEST_F(RoutedPorts, OnlyPortsSubInterfacesAndCreatedPortChannelsGetOne) {
  chassis->startAgent();
  route("Port-Channel5", 10);
  route("Port-Channel5.7", 11);
  route("Loopback0", 12);
  EXPECT_EQ(dmaConfig()->routedPortCount(), 1);
  EXPECT_EQ(dmaConfig()->routedPort(11).devName(), "po5.7");

  // A port channel counts as created once its device has a switch port in the DMA configuration;
  // the sub-interface above was bound without one. Deleting the switch port takes VLAN 13 away and
  // keeps the later VLAN 14 out.
  dmaConfig()->switchPortIs({"po5", 0x8005, 7, "", 0, false, true, {}});
  route("Port-Channel5", 13);
  EXPECT_EQ(driver->routedPort(13), "po5");

  dmaConfig()->switchPortDel("po5");
  route("Port-Channel5", 14);
  EXPECT_FALSE(dmaConfig()->routedPortHas(13) || dmaConfig()->routedPortHas(14));
}

TEST_F(RoutedPorts, RouterMacsReachTheDriver) {
  const auto mlag = chassis->mlagStatus();
  startWithRouterMacs();
  EXPECT_EQ(driver->virtualMac(), tesk);
  EXPECT_EQ(driver->peerRouterMac(), peer);

  // The peer's MAC is followed while routing for it stays on, as a fresh start would program it.
  mlag->peerMacAddrIs(next);
  EXPECT_EQ(driver->peerRouterMac(), next);
  mlag->peerMacRoutingEnabledIs(false);
  // Written while routing for the peer is off, so the driver keeps a zero MAC. Switching it on
  // must program this address, not `next`, the last one the driver had.
  mlag->peerMacAddrIs(peer);
  EXPECT_TRUE(driver->peerRouterMac().isZero());
  mlag->peerMacRoutingEnabledIs(true);
  EXPECT_EQ(driver->peerRouterMac(), peer);

  chassis->vrMacStatus()->teskVirtualMacIs({});
  EXPECT_TRUE(driver->virtualMac().isZero());
}

// The new agent's configuration starts with zero MACs, so a zero MAC must reach the driver all the
// same, and a changed one only once.
TEST_F(RoutedPorts, ARestartProgramsTheRouterMacsThatChangedMeanwhile) {
  const auto mlag = chassis->mlagStatus();
  startWithRouterMacs();
  const auto macCalls = [&] {
    Testing::Lines calls = driver->takeCalls();
    std::erase_if(calls, [](const auto& call) { return call.find("MacSet") == std::string::npos; });
    return calls;
  };

  chassis->stopAgent();
  chassis->vrMacStatus()->teskVirtualMacIs({});
  mlag->peerMacRoutingEnabledIs(false);
  driver->recordingIs(true);
  chassis->startAgent();
  EXPECT_THAT(macCalls(), ElementsAre("sandDmaVirtualMacSet(00:00:00:00:00:00)",
                                      "sandDmaPeerRouterMacSet(00:00:00:00:00:00)"));
  EXPECT_TRUE(driver->virtualMac().isZero());
  EXPECT_TRUE(driver->peerRouterMac().isZero());

  chassis->stopAgent();
  chassis->vrMacStatus()->teskVirtualMacIs(next);
  mlag->peerMacRoutingEnabledIs(true);
  chassis->startAgent();
  EXPECT_THAT(macCalls(), ElementsAre("sandDmaVirtualMacSet(02:00:00:00:00:03)",
                                      "sandDmaPeerRouterMacSet(02:00:00:00:00:02)"));
}

// While the table is away nothing reaches the machine, so its return must bring in all that
// changed meanwhile, as a fresh machine on the same table would have it.
TEST_F(RoutedPorts, ATableThatComesBackIsRoutedAsByAFreshMachine) {
  const auto mounted = chassis->intfVlanIdTable();
  const auto other = IntfVlanId::Table::TableIs("other");
  other->internalVlanIdIs(IntfId("Ethernet3/2"), Bridging::VlanIdOrNone(20));
  for (const auto& [name, away] : {std::pair{"another table", other}, {"no table", nullptr}}) {
    route("Ethernet3/1", 10);
    route("Ethernet3/2", 11);
    chassis->startAgent();
    const Zyl::GenericIf rsdsm = Host::byName(creator()->rsdsm());
    rsdsm("intfVlanIdTableIs", away);
    // One port moves from 10 to 12, one goes and one is new, all unseen by the machine.
    route("Ethernet3/1", 12);
    unroute("Ethernet3/2");
    route("Port-Channel5.7", 13);
    rsdsm("intfVlanIdTableIs", mounted);
    const Ports repointed = configured();
    EXPECT_EQ(repointed, (Ports{{12, "et3_1"}, {13, "po5.7"}})) << name;
    EXPECT_THAT(verify(), IsEmpty()) << name;

    chassis->restartAgent();
    EXPECT_EQ(configured(), repointed) << name;
    EXPECT_EQ(programmed(), repointed) << name;
    chassis->stopAgent();
    mounted->internalVlanIdDelAll();
  }
}

// The LAG status machines route a LAG on the mounted table while this machine watches another one,
// or none, and so cannot take away the VLAN that the LAG leaves meanwhile.
TEST_F(RoutedPorts, ALagThatMovesWhileTheTableIsAwayKeepsOneVlan) {
  const auto mounted = chassis->intfVlanIdTable();
  const auto other = IntfVlanId::Table::TableIs("other");
  const IntfId lags[] = {IntfId("Port-Channel5"), IntfId("Port-Channel6")};
  const struct {
    const char* way;
    Zyl::Ptr<IntfVlanId::Table> away;
    bool placedMeanwhile;
  } cases[] = {
      {"another table, LAGs placed meanwhile", other, true},
      {"another table, switch ports written again meanwhile", other, false},
      {"no table, LAGs placed meanwhile", nullptr, true},
      {"no table, switch ports written again meanwhile", nullptr, false},
  };
  const Ports moved = {{1008, "po6"}};
  for (const auto& [way, away, placedMeanwhile] : cases) {
    route("Port-Channel5", 1008);
    route("Port-Channel6", 1009);
    for (const IntfId lag : lags) chassis->lagAgent()->addLag(lag);
    chassis->startAgent();
    // advance(0) runs the LAG work that is still pending. Whether it runs before or after the
    // table is taken away decides what the machine watches while the LAGs are placed.
    if (!placedMeanwhile) Testing::advance(0);
    const Zyl::GenericIf rsdsm = Host::byName(creator()->rsdsm());
    rsdsm("intfVlanIdTableIs", away);
    if (placedMeanwhile) Testing::advance(0);
    chassis->bridgingConfig()->bridgeMacAddrIs(EthAddr("02:00:00:00:00:0b"));
    // Port-Channel6 takes 1008 while Port-Channel5 still names it, and leaves 1009. The result
    // must be po6 on 1008 alone: neither the removal of Port-Channel5 nor the return of the table
    // may clear 1008 or bring back 1009.
    route("Port-Channel6", 1008);
    unroute("Port-Channel5");
    EXPECT_EQ(configured(), moved) << way << ", meanwhile";
    rsdsm("intfVlanIdTableIs", mounted);
    EXPECT_EQ(configured(), moved) << way;
    // Two VLANs of one device would stop the process here.
    if (configured() == moved) {
      EXPECT_THAT(verify(), IsEmpty()) << way;
    }

    chassis->restartAgent();
    Testing::advance(0);
    EXPECT_EQ(configured(), moved) << way << ", restarted";
    EXPECT_EQ(programmed(), moved) << way << ", restarted";
    for (const IntfId lag : lags) chassis->lagAgent()->removeLag(lag);
    Testing::advance(0);
    chassis->stopAgent();
    mounted->internalVlanIdDelAll();
    chassis->bridgingConfig()->bridgeMacAddrIs({});
  }
}

TEST_F(RoutedPorts, VerificationReportsItsFirstFailureAndRepairsNothing) {
  route("Ethernet3/1", 10);
  route("Port-Channel6", 12);
  chassis->startAgent();
  dmaConfig()->switchPortIs({"po6", 0x8006, 7, "", 0, false, true, {}});
  route("Port-Channel4", 11);
  EXPECT_THAT(verify(), IsEmpty()) << "the pass ends at Port-Channel4, which has no device";
  unroute("Port-Channel4");
  // The LAG status collection finds the routed LAG unbound too.
  EXPECT_THAT(verify(), ElementsAre("deviceNameCorrect == deviceNameSet",
                                    "deviceNameCorrect == deviceNameSet"));
  unroute("Port-Channel6");

  dmaConfig()->routedPortDel(10);
  dmaConfig()->virtualMacIs(EthAddr("02:00:00:00:00:01"));
  // Two mismatches are in place, but only the MAC is reported. With the MAC put right, the missing
  // VLAN 10 shows, still unrepaired by the pass before.
  EXPECT_THAT(verify(), ElementsAre("vmacCorrect == vmacSet"));
  dmaConfig()->virtualMacIs({});
  EXPECT_THAT(verify(), ElementsAre("deviceNameCorrect == deviceNameSet"));

  creator()->rsdsmDel();
  EXPECT_THAT(verify(), IsEmpty());
}

TEST_F(RoutedPorts, ARestartClearsWhatWasUnroutedMeanwhile) {
  route("Ethernet3/1", 10);
  route("Ethernet3/2", 11);
  chassis->startAgent();
  chassis->stopAgent();
  unroute("Ethernet3/2");
  EXPECT_EQ(programmed().size(), 2);

  // With the listing unreadable the start goes on but cannot tell what is stale, so VLAN 11 stays
  // bound until a later start can read it.
  driver->failingIs("readProcSandDma", true);
  const Testing::TraceCapture capture("Corvane/0");
  chassis->startAgent();
  EXPECT_THAT(capture.text(), HasSubstr("Error opening /proc/sand-dma"));
  EXPECT_EQ(programmed().size(), 2);

  driver->failingDelAll();
  chassis->restartAgent();
  EXPECT_EQ(programmed(), (Ports{{10, "et3_1"}}));
}

TEST_F(RoutedPorts, ALagUnroutedBeforeARestartHasReachedItIsUnbound) {
  route("Port-Channel5", 10);
  chassis->lagAgent()->addLag(IntfId("Port-Channel5"));
  chassis->startAgent();
  Testing::advance(0);
  chassis->restartAgent();
  EXPECT_EQ(programmed(), (Ports{{10, "po5"}}));

  // The new agent has not placed the LAG yet, and VLAN 10 is bound in the driver from the agent
  // before. Placing the LAG must bind 11 and clear 10.
  route("Port-Channel5", 11);
  Testing::advance(0);
  EXPECT_EQ(programmed(), (Ports{{11, "po5"}}));
}

TEST_F(RoutedPorts, TheRepairTouchesOnlyWhatTheTableContradicts) {
  route("Ethernet3/1/1", 12);
  route("Port-Channel5", 13);
  route("Ethernet3/2.7", 15);
  route("Ethernet3/3", 16);
  // VLAN 12 agrees and is left alone, 13 changes hands, and 14 is in no entry of the table. The
  // number after the dot is not parsed, so `15 : et3_2.7` reads as Ethernet3/2, contradicts the
  // table and is set again. VLAN 16 is missing from the listing and gets no call.
  EXPECT_THAT(callsOfRepair(header + "12 : et3_1_1\n13 : et3_1\n14 : po6\n15 : et3_2.7"),
              ElementsAre("sandDmaRoutedPortSet('', 13)", "sandDmaRoutedPortSet(po5, 13)",
                          "sandDmaRoutedPortSet('', 14)", "sandDmaRoutedPortSet('', 15)",
                          "sandDmaRoutedPortSet(et3_2.7, 15)"));
}

TEST_F(RoutedPorts, TheRepairReadsOnlyItsSectionAndSkipsBadLines) {
  const Testing::TraceCapture capture("Corvane/0");
  // VLAN 1 stands before the section. 4294967308 is 2^32 + 12 and would pass as VLAN 12 if cut to
  // 32 bits. The line of a million digits also holds a null character and format marks, which must
  // count as plain text.
  const std::string before = "1 : et1\n\npdev\n" + header + header + "4294967308 : et1\n" +
                             std::string(1 << 20, '9') + '\0' + "{}%n\n2 : et1\n";
  // Each of these lines ends the section, so VLANs 3, 4 and 5 stay unread, even under a further
  // header. VLAN 2 is left, and as the table is empty it is cleared.
  for (const char* end : {"\n", "3 : et1 Pandrel\n", "3 : et1 pdev\n"}) {
    EXPECT_THAT(callsOfRepair(before + end + "4 : et1\n" + header + "5 : et1\n"),
                ElementsAre("sandDmaRoutedPortSet('', 2)"));
  }
  EXPECT_TRUE(capture.text().find("line: <4294967308 : et1> matches: 3") != std::string::npos);
}

TEST(RoutedPortLine, GivesAVlanAndAPortOrNothing) {
  // An empty expectation means that no binding results. VLANs 1 to 4093 are accepted. Numbers such
  // as 65548 = 2^16 + 12 and 4294967299 = 2^32 + 3 must not wrap into range. Ethernet takes one to
  // three numbers; Port-Channel takes one or three and keeps the first.
  const std::pair<const char*, const char*> cases[] = {
      {"12 : et3", "12 Ethernet3"},
      {"12:et3_1", "12 Ethernet3/1"},
      {" +012\t:  et 3_1_1_9 more", "12 Ethernet3/1/1"},
      {"4093 : po5", "4093 Port-Channel5"},
      {"1 : po5_1_2", "1 Port-Channel5"},
      {"12 : po5_1", ""},
      {"12 : xy1", ""},
      {"12 : e1", ""},
      {"12 et3", ""},
      {"0 : et3", ""},
      {"-5 : et3", ""},
      {"4094 : et3", ""},
      {"65548 : et3", ""},
      {"4294967308 : et3", ""},
      {"12 : et4294967299", ""},
      {"12 : et3_4294967297", ""},
      {"12 : po5_1_4294967297", ""},
  };
  for (const auto& [line, expected] : cases) {
    const auto binding = parseRoutedPortLine(line).binding;
    EXPECT_EQ(binding ? Zyl::format("{} {}", binding->vlanId, binding->portName) : "", expected)
        << line;
  }
}

TEST(RoutedPortLine, CountsFieldsAsScanfDoes) {
  const char* const noise[] = {" ", "\t", ":", "_", "+", "-", ".", "7", "e", "x", "4294967308"};
  std::mt19937 random(1);
  for (int round = 0; round < 20000; ++round) {
    std::string line = "12 : et3_1_1";
    for (int edit = 0; edit < 3; ++edit) {
      line.replace(random() % (line.size() + 1), random() % 3, noise[random() % std::size(noise)]);
    }
    // Each edit takes out at most two characters and puts in at least one, so the 12 of the start
    // never fall below 9 and the modulo is never by zero. At least one character is kept.
    line.resize(random() % line.size() + 1);
    int number = 0;
    char prefix[3];
    // The one `number` serves for every numeric field, since only the count is compared. For a
    // line of blanks sscanf returns -1 and not 0, and the parser has to agree.
    ASSERT_EQ(
        parseRoutedPortLine(line).matches,
        std::sscanf(line.c_str(), "%d : %2s%d_%d_%d", &number, prefix, &number, &number, &number))
        << '<' << line << '>';
  }
}

}  // namespace
}  // namespace Hardware::Sand
