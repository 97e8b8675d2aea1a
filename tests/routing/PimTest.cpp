/*
 * Runs the agent in a test chassis and checks which VLANs it publishes as running PIM. Two inputs
 * decide this: the IP status, with the interfaces and the multicast addresses they have joined,
 * and the table that gives an interface its VLAN. The agent keeps one machine for a VLAN in use,
 * which publishes an entry if its interface has joined allPimRouters. The tests change the inputs
 * before, during and between runs and read the result from the system status, which outlives the
 * agent.
 */
#include <map>
#include <random>
#include <set>

#include "agent/AgentSm.gen.h"
#include "agent/Root.gen.h"
#include "entities/IntfVlanId.gen.h"
#include "entities/Ip.gen.h"
#include "entities/MrouteLib.gen.h"
#include "routing/Pim.gen.h"
#include "support/ChassisTest.h"

namespace Hardware::Sand {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Umbric::IntfId;

constexpr Umbric::IpAddr allPimRouters(224, 0, 0, 13);
const IntfId port1("Ethernet3/1"), port2("Ethernet3/2"), vlan10("Vlan10");

class Pim : public Testing::ChassisTest {
 protected:
  Zyl::Ptr<Ip::IpIntfStatus> addIpIntf(IntfId intfId, bool runsPim = true) {
    const auto status = Ip::ipIntfStatusFactory(intfId);
    // Joined with or without PIM, so that having some multicast address is not enough to count.
    status->mcaddrIs(Umbric::IpAddr(224, 0, 0, 5), true);
    if (runsPim) status->mcaddrIs(allPimRouters, true);
    // Comes last, so that a running agent meets the interface with its addresses already in place.
    chassis->ipStatus()->ipIntfStatusIs(status);
    return status;
  }

  // A vlanId of 0 leaves the interface without a VLAN.
  void route(IntfId intfId, U16 vlanId) {
    chassis->intfVlanIdTable()->internalVlanIdIs(intfId, Bridging::VlanIdOrNone(vlanId));
  }

  Zyl::Ptr<MrouteLib::PimEnabled> published() const { return chassis->sysStatus()->pimEnabled(); }

  std::set<U16> pimVlans() const {
    std::set<U16> vlans;
    // Takes the keys alone, whatever their values; the set puts them in the ascending order that
    // ElementsAre expects.
    for (const auto& [vlanId, _] : published()->pimVlanEnabledIterator()) {
      vlans.insert(vlanId.value());
    }
    return vlans;
  }
};

TEST_F(Pim, RunsOnAVlanWhileItsInterfaceIsAmongThePimRouters) {
  chassis->startAgent();
  const auto status = addIpIntf(port1);
  EXPECT_THAT(pimVlans(), IsEmpty());
  route(port1, 100);
  EXPECT_THAT(pimVlans(), ElementsAre(100));
  status->mcaddrDel(allPimRouters);
  EXPECT_THAT(pimVlans(), IsEmpty());
  status->mcaddrIs(allPimRouters, true);
  route(port1, 101);
  EXPECT_THAT(pimVlans(), ElementsAre(101));
  chassis->ipStatus()->ipIntfStatusDel(port1);
  EXPECT_THAT(pimVlans(), IsEmpty());
  EXPECT_EQ(agent()->ipIntfStatusSmCount(), 0);
}

TEST_F(Pim, AnInterfaceMayComeBeforeTheStart) {
  addIpIntf(IntfId("Vlan20"));
  chassis->buildAgent();
  addIpIntf(vlan10);
  agent()->doVerify();
  chassis->initAgent();
  EXPECT_THAT(pimVlans(), ElementsAre(10, 20));
}

TEST_F(Pim, ARestartDropsOnlyTheEntriesThatLostTheirInterface) {
  addIpIntf(vlan10);
  addIpIntf(IntfId("Vlan20"));
  chassis->startAgent();
  chassis->stopAgent();
  chassis->ipStatus()->ipIntfStatusDel(vlan10);
  // The entries stay while no agent runs, so the next one has to compare them with its inputs and
  // drop VLAN 10.
  EXPECT_THAT(pimVlans(), ElementsAre(10, 20));
  chassis->startAgent();
  EXPECT_THAT(pimVlans(), ElementsAre(20));
}

// Only the interfaces of the IP status that the agent watches have machines, also after it is
// pointed at another one: the VLAN of any other interface may change without effect.
TEST_F(Pim, AVlanChangeOfAnInterfaceOutsideTheIpStatusChangesNothing) {
  addIpIntf(port1);
  route(port1, 10);
  chassis->startAgent();
  const auto machine = agent()->ipIntfStatusSm(10);
  route(port2, 20);
  EXPECT_EQ(agent()->ipIntfStatusSmCount(), 1);

  const auto other = Ip::statusFactory("other");
  other->ipIntfStatusIs(Ip::ipIntfStatusFactory(port2));
  // Adds a machine for port2 on 20, while the one on 10 stays although port1 is not in other.
  // port2 has joined no group there, so 20 is not published.
  agent()->ipStatusIs(other);
  for (const U16 vlanId : {11, 0, 10}) {
    route(port1, vlanId);
    EXPECT_EQ(agent()->ipIntfStatusSm(10), machine) << vlanId;
    EXPECT_EQ(agent()->ipIntfStatusSmCount(), 2) << vlanId;
    EXPECT_THAT(pimVlans(), ElementsAre(10)) << vlanId;
  }
}

TEST_F(Pim, ATableThatComesBackPlacesEachInterfaceAsAtAStart) {
  const auto mounted = chassis->intfVlanIdTable();
  const auto other = IntfVlanId::Table::TableIs("other");
  other->internalVlanIdIs(port2, Bridging::VlanIdOrNone(30));
  addIpIntf(port1);
  addIpIntf(port2);
  addIpIntf(vlan10);
  for (const auto& [name, away] : {std::pair{"another table", other}, {"no table", nullptr}}) {
    route(port1, 10);
    route(port2, 20);
    chassis->startAgent();
    agent()->intfVlanIdTableIs(away);
    // The agent is not watching the mounted table now and has to catch up when it returns: port1
    // belongs on 11, port2 nowhere, and 10 is left to vlan10, which had shared it with port1.
    route(port1, 11);
    route(port2, 0);
    agent()->intfVlanIdTableIs(mounted);
    const std::set<U16> placed = pimVlans();
    EXPECT_THAT(placed, ElementsAre(10, 11)) << name;
    EXPECT_EQ(agent()->ipIntfStatusSmCount(), 2) << name;

    chassis->restartAgent();
    EXPECT_EQ(pimVlans(), placed) << name;
    chassis->stopAgent();
  }
}

// Few VLANs for many interfaces, so that they are shared, swapped and handed on all the time.
TEST_F(Pim, AnyOrderOfInputsLeavesOneMachineOnEachVlanInUse) {
  const IntfId intfs[] = {port1, port2, IntfId("Ethernet3/3"), vlan10};
  const U16 vlans[] = {0, 10, 11, 12};
  // The fixed seed lets a failing round be repeated.
  std::mt19937 random(1);
  for (int round = 0; round < 3000; ++round) {
    if (round % 100 == 0) {
      chassis->restartAgent();
      // It would report the shared VLANs, which are what this test is made of.
      creator()->rsdsmDel();
    }
    const IntfId intfId = intfs[random() % 4];
    switch (random() % 4) {
      case 0:
        addIpIntf(intfId, random() % 2);
        break;
      case 1:
        chassis->ipStatus()->ipIntfStatusDel(intfId);
        break;
      default:
        route(intfId, vlans[random() % 4]);
    }
    agent()->doVerify();

    // Works out the answer from the inputs alone. Any of several interfaces on one VLAN may hold
    // the machine, so the candidates are kept as a set.
    std::map<U32, std::set<Zyl::PtrConst<Ip::IpIntfStatus>>> holders;
    for (const auto& [holder, status] : chassis->ipStatus()->ipIntfStatusIterator()) {
      holders[chassis->intfVlanIdTable()->intfIdToVlanId(holder).value()].insert(status);
    }
    // 0 stands for no VLAN, which gets no machine.
    holders.erase(0);
    ASSERT_EQ(agent()->ipIntfStatusSmCount(), holders.size()) << round;
    for (const auto& [vlanId, statuses] : holders) {
      ASSERT_TRUE(statuses.contains(agent()->ipIntfStatusSm(vlanId)->ipIntfStatus())) << round;
    }
  }
}

using PimDeathTest = Pim;

TEST_F(PimDeathTest, AWrongEntryIsReportedButAMissingMachineStopsTheAgent) {
  addIpIntf(vlan10);
  chassis->startAgent();
  published()->pimVlanEnabledDelAll();
  agent()->doVerify();
  EXPECT_THAT(Testing::takeVerificationFailures(),
              ElementsAre("pimEnabled == hwStatus()->pimEnabled()->pimVlanEnabled( vlanId() )"));

  published()->pimVlanEnabledIs(Bridging::VlanId(10), true);
  published()->pimVlanEnabledIs(Bridging::VlanId(11), false);
  // The dying call runs in a child process, so the test goes on with its own state unchanged.
  EXPECT_DEATH(agent()->doVerify(), "ipIntfStatusSm\\( iter.key\\(\\) \\)");
  // Now the opposite case: vlan10 is still in the IP status but has lost its machine.
  agent()->ipIntfStatusSmDel(10);
  EXPECT_DEATH(agent()->doVerify(), "ipIntfStatusSm\\( vlanId \\)");
}

}  // namespace
}  // namespace Hardware::Sand
