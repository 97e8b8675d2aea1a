/*
 * Calls the sandDma functions and checks the tables of the driver behind them: LAGs with their
 * members, routed ports, topologies and devices. Calls that change a table return 0 or an error
 * code. They act on the same SandDmaDriver that the fixture holds, so a test can set that object
 * up, make its calls and then count or list what is left. The last tests cover helpers that work
 * without the fixture.
 */
#include <set>

#include "driver/Controls.gen.h"
#include "driver/Driver.h"
#include "support/Observe.h"
#include "zyl/Singleton.h"

namespace Hardware::Sand {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Umbric::EthAddr;
using Umbric::IntfId;

class Driver : public testing::Test {
 protected:
  // A destId of -1 stands for no id: the flag next to last is then false and the driver picks one,
  // such as 1024 for po2 below.
  static int addLag(const char* name, int destId) {
    return sandDmaIfadd(name, destId, 7, "", 0, false, destId != -1, "00:00:5e:00:53:01");
  }

  // Puts the LAG tables into one string, so that a single comparison also catches a change in a
  // LAG the call did not name.
  static std::string lags() {
    std::string text;
    for (const auto& [name, lag] : sandDmaListLags()->lagDeviceIterator()) {
      text += Zyl::format("{} id={} vlan={}", name, lag.lagId(), lag.routedVlanId());
      for (const auto& [port, member] : lag.lagMemberDeviceIterator()) {
        text += Zyl::format(" {}:{}", port, member.memberId());
      }
      text += ";";
    }
    return text;
  }

  const Zyl::Ptr<SandDmaDriver> driver = Zyl::singleton<SandDmaDriver>();
};

TEST_F(Driver, AMemberIsInOneLagUnderOneId) {
  // Set before the LAG exists, and still shown as its vlan 12 later.
  EXPECT_EQ(sandDmaRoutedPortSet("po1", 12), 0);
  addLag("po1", -1);
  addLag("po2", -1);
  sandDmaLagMemberAdd("po1", "et1", 0);
  sandDmaLagMemberAdd("po1", "et2", 1);
  sandDmaLagMemberAdd("po1", "et3", 2);
  // Adding a LAG again keeps its members and vlan and changes the id; 0x8005 comes out as 5.
  addLag("po1", 0x8005);
  EXPECT_EQ(lags(), "po1 id=5 vlan=12 et1:0 et2:1 et3:2;po2 id=1024 vlan=0;");

  // A port that joins po2 leaves po1, and et4 under id 1 pushes out et2. Deleting id 2 then
  // removes et3, so et4 alone remains in po1.
  sandDmaLagMemberAdd("po2", "et1", 63);
  sandDmaLagMemberAdd("po1", "et4", 1);
  sandDmaLagMemberDel("po1", 2);
  EXPECT_EQ(lags(), "po1 id=5 vlan=12 et4:1;po2 id=1024 vlan=0 et1:63;");

  sandDmaVcableSetMuxid("po2", 64);
  sandDmaIfdel("po2");
  EXPECT_EQ(driver->lagMemberCount(), 1);
  EXPECT_EQ(driver->muxIdCount(), 0);
}

TEST_F(Driver, ARefusedCallChangesNothing) {
  addLag("po1", 0x8000);
  sandDmaLagMemberAdd("po1", "et1", 0);
  const std::string before = lags();

  // Several values lie just past an edge: member id 63 and topology 511 are accepted in other
  // tests, 64 and 512 are refused here. Vlans 0 and 4095 are refused as well.
  for (const int code : {sandDmaIfdel("po9"), sandDmaLagMemberAdd("po1", "et1", 64),
                         sandDmaLagMemberAdd("po9", "et1", 0), sandDmaLagMemberDel("po1", -1),
                         sandDmaLagMemberDel("po9", 0), sandDmaRoutedPortSet("po1", 0),
                         sandDmaRoutedPortSet("po1", 4095), sandDmaDevcleanup("po1"),
                         sandDmaSetLagMode(8, 8, FapType::petraB),
                         sandDmaVidToTopoIdSet(sandDmaAllocateStpState(), 4095, 1),
                         sandDmaTopoPortStateSet(sandDmaAllocateStpState(), 512, 1, false, true),
                         sandDmaTopoPortStateSet(nullptr, 1, 1, false, true)}) {
    EXPECT_NE(code, 0);
  }
  EXPECT_EQ(lags(), before);
  EXPECT_EQ(sandDmaRoutedPortSet("", 100), 0);
}

TEST_F(Driver, EveryHandleSeesTheSameTopologies) {
  StpState* const first = sandDmaAllocateStpState();
  sandDmaVidToTopoIdSet(first, 10, 511);
  sandDmaTopoPortStateSet(first, 511, 0x8001, false, true);
  sandDmaTopoPortStateSet(first, 2, 0x8001, false, true);
  // With the first flag set, port 0 reaches the ports set before: 0x8001 stops forwarding in
  // topology 2 and goes on in 511.
  sandDmaTopoPortStateSet(first, 2, 0, true, false);

  StpState* const second = sandDmaAllocateStpState();
  EXPECT_EQ(sandDmaVidToTopoIdGet(second, 10), 511);
  EXPECT_TRUE(sandDmaTopoPortStateGet(second, 511, 0x8001));
  EXPECT_FALSE(sandDmaTopoPortStateGet(second, 2, 0x8001));
  EXPECT_EQ(driver->forwardingPortCount(511), 1);
}

TEST_F(Driver, ListingsAndTheProcFileFollowTheTables) {
  addLag("po1", -1);
  driver->deviceIs("Linecard3/0", true);
  driver->deviceIs("Linecard3/1", false);
  driver->deviceIs("Linecard4/0", true);
  sandDmaDevcleanup("Linecard4/0");
  EXPECT_EQ(sandDmaListUpDevices(), "Linecard3/0");
  EXPECT_EQ(sandDmaListDeviceParams(), "Linecard3/0 Linecard3/1");

  sandDmaRoutedPortSet("et3_1_1", 12);
  sandDmaRoutedPortSet("po1", 13);
  sandDmaRoutedPortSet("", 13);
  // The row for 12 is followed directly by the blank line, so neither the LAG po1 nor the empty
  // name has a row for 13.
  EXPECT_THAT(*readProcSandDma(),
              HasSubstr("\nrouted ports internal vlan mapping:\n12 : et3_1_1\n\n"));
  driver->procTextIs("other");
  EXPECT_EQ(readProcSandDma(), "other");
}

TEST_F(Driver, RecordsCallsAndTracesRefusals) {
  const Zyl::TraceHandle facility("DriverTest");
  const Testing::TraceCapture trace("DriverTest/0");
  addLag("po1", -1);
  driver->recordingIs(true);

  EXPECT_EQ(SAND_DMA_CALL(facility, sandDmaRoutedPortSet("", 5)), 0);
  EXPECT_EQ(trace.text(), "");
  // A call made to fail returns EIO, which is error 5, and is still recorded, but it leaves the
  // member table alone.
  driver->failingIs("sandDmaLagMemberAdd", true);
  EXPECT_EQ(SAND_DMA_CALL(facility, sandDmaLagMemberAdd("po1", "et3_1", 0)), EIO);

  EXPECT_THAT(trace.text(), HasSubstr("sandDmaLagMemberAdd(po1, et3_1, 0) refused with error 5"));
  EXPECT_THAT(driver->takeCalls(),
              ElementsAre("sandDmaRoutedPortSet('', 5)", "sandDmaLagMemberAdd(po1, et3_1, 0)"));
  EXPECT_EQ(driver->lagMemberCount(), 0);
}

TEST_F(Driver, AnAbsentDriverGivesNothing) {
  driver->presentIs(false);
  EXPECT_FALSE(sandDmaProcSandDmaPresent());
  EXPECT_FALSE(readProcSandDma());
  EXPECT_FALSE(sandDmaListLags());
  EXPECT_EQ(sandDmaAllocateStpState(), nullptr);
  EXPECT_NE(sandDmaVcableSetProto(1), 0);
}

TEST_F(Driver, RandomFailuresRepeatForASeed) {
  const auto failures = [&](U32 seed) {
    // Seeding again restarts the sequence, so two runs with one seed fail at the same calls. 400
    // calls at 0.25 give about 100 failures.
    driver->failAtRandom(0.25, seed);
    std::vector<U16> failed;
    for (U16 call = 0; call < 400; ++call) {
      if (sandDmaVcableSetProto(call) != 0) failed.push_back(call);
    }
    return failed;
  };
  EXPECT_NEAR(static_cast<double>(failures(1).size()), 100, 40);
  EXPECT_EQ(failures(1), failures(1));
  EXPECT_NE(failures(1), failures(2));
}

TEST(DriverHelpers, NameDevicesAndCards) {
  // A sub-interface or a port channel has a device name but no card, and a name without slashes,
  // like Ethernet7, belongs to Linecard1.
  const struct {
    const char *intf, *device, *card;
  } cases[] = {{"Ethernet3/1/1", "et3_1_1", "Linecard3"},  {"Ethernet7", "et7", "Linecard1"},
               {"Ethernet3/1/1.100", "et3_1_1.100", ""},   {"Port-Channel5", "po5", ""},
               {"PeerEthernet1/2", "peerethernet1_2", ""}, {"", "", ""}};
  for (const auto& [intf, device, card] : cases) {
    EXPECT_EQ(intfDeviceName(IntfId(intf)), device);
    EXPECT_EQ(intfIdToLinecardName(IntfId(intf)), card) << intf;
  }
}

TEST(DriverHelpers, RouterMacsMayDifferInThreeBits) {
  const EthAddr mac("00:00:5e:00:01:0f");
  // The low three bits are cleared, so 0x0f becomes 0x08. 0x09 shares the bits above them, while
  // 0x07 differs in the fourth.
  EXPECT_EQ(maskAwayAradLsbOfMac(mac), EthAddr("00:00:5e:00:01:08"));
  EXPECT_TRUE(routerMacMsbsAreEqual(mac, EthAddr("00:00:5e:00:01:09")));
  EXPECT_FALSE(routerMacMsbsAreEqual(mac, EthAddr("00:00:5e:00:01:07")));
}

TEST(DriverHelpers, EverySpecialPortHasAClassOfItsOwn) {
  std::vector<int> ports{2, 97, 98};
  for (int port = 9; port <= 26; ++port) ports.push_back(port);
  std::set<std::string> names;
  for (const int port : ports) {
    CoppStaticConfig config;
    EXPECT_TRUE(doGetSpecialSysPortParameters(SystemPhyPortId(port), config, ChipName::arad));
    names.insert(config.cmapName());
  }
  // The set drops repeats, so two of the 21 ports sharing a name would make it smaller.
  EXPECT_EQ(names.size(), ports.size());
}

}  // namespace
}  // namespace Hardware::Sand
