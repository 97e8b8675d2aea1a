/*
 * Checks which VRRP virtual MACs the reactor programs and which it leaves out, with the messages
 * logged on the way. The smallest MAC asked for sets the upper bits, and the others are programmed
 * only if they differ from it in no more than the lower 3 bits; a Tesk MAC or MLAG peer MAC
 * routing displaces them all. What is left out is recorded in statuses that outlive the agent, so
 * the next start knows what was already reported. The helpers reduce MACs to group numbers for
 * short comparisons.
 */
#include <random>
#include <set>

#include "chassis/ByName.h"
#include "entities/SandRouting.gen.h"
#include "routing/VirtualRmac.gen.h"
#include "routing/VrrpStatus.gen.h"
#include "support/ChassisTest.h"

namespace Hardware::Sand {
namespace {

using Routing::Fhrp::VirtualRouterMac;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;
using Testing::takeLog;

const Umbric::EthAddr teskMac("02:00:00:00:00:01");

// The last byte of the MAC is the group number, so group 16 ends in 10 hexadecimal.
VirtualRouterMac macOf(int vlanId, U8 group) {
  return {Umbric::IntfId(Zyl::format("Vlan{}", vlanId)),
          getVirtualMacAddress(Routing::Fhrp::VrId(group), Umbric::AddressFamily::ipv4)};
}

/// Matches the message about one group's MAC.
auto logged(const std::string& id, U8 group) {
  // The VLAN is a filler, as the MAC depends on the group alone and only its text is matched.
  return testing::AllOf(StartsWith("VRRP_" + id + ":"),
                        testing::HasSubstr("address " + macOf(1, group).mac().stringValue()));
}

class VrrpStatus : public Testing::ChassisTest {
 protected:
  // The flag asks for the MAC to be programmed. An entry with false stays in the status but counts
  // as not configured.
  void add(int vlanId, U8 group) { status->vrrpVirtualMacIs(macOf(vlanId, group), true); }
  void remove(int vlanId, U8 group) { status->vrrpVirtualMacDel(macOf(vlanId, group)); }

  Zyl::Ptr<AradVirtualRmacStatusReactor> reactor() const {
    return Zyl::uncheckedCast<AradVirtualRmacCompatibilitySm>(chassis->virtualRmacSm())
        ->aradVirtualRmacStatusReactor();
  }

  std::set<int> programmedGroups() const {
    std::set<int> groups;
    for (const auto& [vrMac, _] : reactor()->programmedVirtualRouterMacIterator()) {
      groups.insert(vrMac.mac().byte(5));
    }
    return groups;
  }

  std::set<int> leftOutGroups() const {
    std::set<int> groups;
    for (const auto& [vrId, _] : chassis->fhrpHwStatus()->vrrpUnprogrammedVrIdIterator()) {
      groups.insert(vrId.value());
    }
    return groups;
  }

  const Zyl::Ptr<Routing::Fhrp::VirtualRouterMacStatus> status = chassis->vrMacStatus();
};

TEST_F(VrrpStatus, TheSmallestMacChoosesTheFamily) {
  chassis->startAgent();
  add(10, 8);
  add(10, 15);
  add(10, 16);
  EXPECT_THAT(takeLog(),
              ElementsAre("VRRP_ADDRESS_INCOMPATIBLE: VRRP MAC address 00:00:5e:00:01:10 in Vlan10 "
                          "is incompatible with the most significant bytes of the currently "
                          "programmed addresses 00:00:5e:00:01:08. Addresses may only vary in the "
                          "lower 3 bits."));
  // In the last byte 8 and 15 share their upper bits and 16 does not. Group 1 is smaller than all
  // three, although in a higher VLAN, and displaces 8 and 15. Group 16 was already left out and is
  // not logged again.
  add(20, 1);
  EXPECT_THAT(takeLog(),
              ElementsAre(logged("ADDRESS_INCOMPATIBLE", 8), logged("ADDRESS_INCOMPATIBLE", 15)));
  EXPECT_THAT(programmedGroups(), ElementsAre(1));

  remove(20, 1);
  remove(10, 16);
  EXPECT_THAT(takeLog(),
              ElementsAre(logged("ADDRESS_RECOVERED", 8), logged("ADDRESS_RECOVERED", 15),
                          logged("UNPROGRAMMED_ADDRESS_NO_LONGER_CONFIGURED", 16)));
  EXPECT_THAT(programmedGroups(), ElementsAre(8, 15));

  status->vrrpVirtualMacDelAll();
  EXPECT_TRUE(reactor()->virtualRouterMacMsb().isZero());
}

TEST_F(VrrpStatus, TeskAndMlagDisplaceEveryMacAndEachIsLoggedOnce) {
  chassis->startAgent();
  add(10, 1);
  chassis->mlagStatus()->peerMacRoutingEnabledIs(true);
  status->teskVirtualMacIs(teskMac);
  add(10, 16);
  EXPECT_THAT(takeLog(), ElementsAre(logged("INCOMPATIBLE_WITH_MLAG_PEER_MAC", 1),
                                     logged("INCOMPATIBLE_WITH_TESK", 16)));

  // Tesk is still set, so the end of the MLAG cause alone brings nothing back. Once both are gone,
  // 1 returns and 16 stays out because it does not fit 1, with no second message.
  chassis->mlagStatus()->peerMacRoutingEnabledIs(false);
  EXPECT_THAT(programmedGroups(), IsEmpty());
  EXPECT_TRUE(reactor()->virtualRouterMacMsb().isZero());

  status->teskVirtualMacIs({});
  EXPECT_THAT(takeLog(), ElementsAre(logged("ADDRESS_RECOVERED", 1)));
  EXPECT_THAT(leftOutGroups(), ElementsAre(16));
}

TEST_F(VrrpStatus, ARepointedReactorFollowsTheNewStatusAlone) {
  chassis->startAgent();
  add(10, 8);
  add(20, 24);
  takeLog();
  const Zyl::GenericIf byName = Host::byName(reactor());
  const auto other = Routing::Fhrp::virtualRouterMacStatusFactory("other");
  other->vrrpVirtualMacIs(macOf(10, 1), true);
  other->vrrpVirtualMacIs(macOf(10, 16), true);
  // Group 24 was left out under the old status. Listed with false here, it counts as gone rather
  // than as left out again.
  other->vrrpVirtualMacIs(macOf(10, 24), false);
  byName("vrMacStatusIs", other);
  EXPECT_THAT(takeLog(), ElementsAre(logged("UNPROGRAMMED_ADDRESS_NO_LONGER_CONFIGURED", 24),
                                     logged("ADDRESS_INCOMPATIBLE", 16)));
  EXPECT_THAT(programmedGroups(), ElementsAre(1));
  EXPECT_THAT(leftOutGroups(), ElementsAre(16));

  byName("vrMacStatusIs", Routing::Fhrp::virtualRouterMacStatusFactory("empty"));
  EXPECT_THAT(takeLog(), ElementsAre(logged("UNPROGRAMMED_ADDRESS_NO_LONGER_CONFIGURED", 16)));
  EXPECT_THAT(programmedGroups(), IsEmpty());
  EXPECT_THAT(leftOutGroups(), IsEmpty());
}

TEST_F(VrrpStatus, AMacThatHoldsFalseNeitherChoosesTheFamilyNorIsProgrammed) {
  const auto withdraw = [&](int vlanId, U8 group) {
    status->vrrpVirtualMacIs(macOf(vlanId, group), false);
  };
  chassis->startAgent();
  add(10, 1);
  add(20, 8);
  takeLog();
  // With its entry at false, 1 no longer sets the upper bits, though still listed and smallest.
  // Group 8 becomes the smallest asked for and is programmed.
  withdraw(10, 1);
  EXPECT_THAT(takeLog(), ElementsAre(logged("ADDRESS_RECOVERED", 8)));
  EXPECT_THAT(programmedGroups(), ElementsAre(8));
  EXPECT_THAT(leftOutGroups(), IsEmpty());

  withdraw(30, 9);  // In the family, but not asked for.
  chassis->restartAgent();
  EXPECT_THAT(takeLog(), IsEmpty());
  EXPECT_THAT(programmedGroups(), ElementsAre(8));

  withdraw(20, 8);
  EXPECT_THAT(programmedGroups(), IsEmpty());
  EXPECT_TRUE(reactor()->virtualRouterMacMsb().isZero());
}

TEST_F(VrrpStatus, ARestartSettlesWhatTheLastAgentLeftOut) {
  for (const U8 group : {1, 8, 16, 24}) add(10, group);
  chassis->startAgent();
  chassis->stopAgent();
  takeLog();
  // Groups 8, 16 and 24 were left out by the agent before. Without 1 the new agent programs 8,
  // finds 24 gone, and keeps 16 out without logging it again.
  remove(10, 1);
  remove(10, 24);
  chassis->startAgent();
  EXPECT_THAT(takeLog(), ElementsAre(logged("UNPROGRAMMED_ADDRESS_NO_LONGER_CONFIGURED", 24),
                                     logged("ADDRESS_RECOVERED", 8)));
  EXPECT_THAT(leftOutGroups(), ElementsAre(16));
}

TEST_F(VrrpStatus, EveryMacIsEitherProgrammedOrReportedWhateverHappens) {
  const auto leftOut = chassis->virtualMacsStatus();
  std::mt19937 random(1);
  for (int round = 0; round < 3000; ++round) {
    // Round 0 also makes the first start.
    if (round % 100 == 0) chassis->restartAgent();
    // Groups 1, 5, 9, 13 and 17 fall into three families, 1 with 5, 9 with 13, and 17 alone, so
    // that MACs both fit and clash.
    const VirtualRouterMac changed = macOf(1 + random() % 2, 1 + 4 * (random() % 5));
    switch (random() % 8) {
      case 0:
        status->teskVirtualMacIs(random() % 4 ? Umbric::EthAddr() : teskMac);
        break;
      case 1:
        chassis->mlagStatus()->peerMacRoutingEnabledIs(random() % 4 == 0);
        break;
      case 2:
      case 3:
        status->vrrpVirtualMacIs(changed, true);
        break;
      default:
        status->vrrpVirtualMacDel(changed);
    }

    std::set<int> groups;
    for (const auto& [vrMac, _] : status->vrrpVirtualMacIterator()) {
      const bool programmed = reactor()->programmedVirtualRouterMac(vrMac);
      ASSERT_NE(programmed, leftOut->unprogrammedVirtualRouterMac(vrMac)) << round;
      if (!programmed) groups.insert(vrMac.mac().byte(5));
    }
    ASSERT_EQ(leftOutGroups(), groups) << round;
    // The counts must add up too, which catches entries left behind for MACs that are no longer
    // listed; the loop above visits only listed ones.
    ASSERT_EQ(status->vrrpVirtualMacCount(), reactor()->programmedVirtualRouterMacCount() +
                                                 leftOut->unprogrammedVirtualRouterMacCount());
  }
}

}  // namespace
}  // namespace Hardware::Sand
