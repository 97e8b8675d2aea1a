/*
 * Checks the flags and addresses that the agent publishes into shared statuses: routing for both
 * IP versions, the virtual router MAC, IGMP trapping and the multicast forwarding flags. A test
 * writes the inputs through the chassis fixture, before the agent starts or while it runs, and
 * reads the outputs back from the same fixture. A change shows at once, so the expectations follow
 * the writes without a wait. The statuses outlive the agent, which lets a test alter them while
 * none runs.
 */
#include "agent/AgentSm.gen.h"
#include "chassis/ByName.h"
#include "entities/Mirroring.gen.h"
#include "routing/IgmpSnooping.gen.h"
#include "routing/RouteStatus.gen.h"
#include "support/ChassisTest.h"

namespace Hardware::Sand {
namespace {

using testing::ElementsAre;
using Umbric::EthAddr;

using PublishedStatus = Testing::ChassisTest;

TEST_F(PublishedStatus, RoutingFlagsAndTheVirtualMacAreMirrored) {
  struct Card : VirtualRouterStatus::NotifieeConst {
    void onVirtualRouterMacAddress() override {
      // Inside the callback the old MAC is still the one being replaced, here `second`. Once the
      // change is through it is zero as well, which the end of the test checks.
      replaced = notifier()->oldVirtualRouterMacAddress();
    }
    EthAddr replaced;
  } card;
  const EthAddr first("02:00:00:00:00:01"), second("02:00:00:00:00:02");
  const auto macs = chassis->sandVirtualRouterStatus();
  chassis->routingInfo()->routingIs(true);
  // Planted in the output, not the input: routing6Info has not been switched on, so the start must
  // overwrite this true with false.
  chassis->sandRoute6Status()->routingIs(true);
  chassis->vrMacStatus()->teskVirtualMacIs(first);
  chassis->startAgent();
  EXPECT_TRUE(chassis->sandRouteStatus()->routing());
  EXPECT_FALSE(chassis->sandRoute6Status()->routing());
  EXPECT_EQ(macs->oldVirtualRouterMacAddress(), first);

  chassis->vrMacStatus()->teskVirtualMacIs(second);
  card.notifierIs(macs);
  chassis->vrMacStatus()->teskVirtualMacIs({});
  EXPECT_TRUE(macs->virtualRouterMacAddress().isZero());
  EXPECT_EQ(card.replaced, second);

  chassis->routingInfo()->routingIs(false);
  chassis->routing6Info()->routingIs(true);
  EXPECT_FALSE(chassis->sandRouteStatus()->routing());
  EXPECT_TRUE(chassis->sandRoute6Status()->routing());
  EXPECT_TRUE(macs->oldVirtualRouterMacAddress().isZero());
}

// The cards read the flags from the mounted status, so a status that comes back must carry the flag
// of the moment, not the one it held when it was left.
TEST_F(PublishedStatus, ARoutingStatusPointedBackCarriesTheFlagOfTheMoment) {
  chassis->startAgent();
  const Zyl::GenericIf machine = Host::byName(agent()->routingStatusSm());
  const auto flags = [&] {
    return std::array{chassis->sandRouteStatus()->routing(),
                      chassis->sandRoute6Status()->routing()};
  };
  for (const bool elsewhere : {true, false}) {
    const auto awayFrom = [&](const Zyl::Ptr<Zyl::Entity>& status) -> Zyl::Ptr<Zyl::Entity> {
      if (!elsewhere) return nullptr;
      return Zyl::GenericIf::create(status->fwkType().name, "other").as<Zyl::Ptr<Zyl::Entity>>();
    };
    machine("hwRouteStatusIs", awayFrom(chassis->sandRouteStatus()));
    machine("hwRoute6StatusIs", awayFrom(chassis->sandRoute6Status()));
    // The opposite of what the mounted IPv4 status still holds, so a flag that merely survived the
    // absence fails the expectation.
    const bool routing = !chassis->sandRouteStatus()->routing();
    chassis->routingInfo()->routingIs(routing);
    chassis->routing6Info()->routingIs(routing);
    machine("hwRouteStatusIs", chassis->sandRouteStatus());
    machine("hwRoute6StatusIs", chassis->sandRoute6Status());
    EXPECT_THAT(flags(), testing::Each(routing)) << (elsewhere ? "another status" : "no status");
  }
}

TEST_F(PublishedStatus, IgmpIsTrappedWhileAnyVlanSnoops) {
  const auto snooping = chassis->igmpSnoopingStatus();
  const auto snoop = [&](U16 vlanId) {
    snooping->vlanStatusIs(Bridging::IgmpSnooping::vlanStatusFactory(Bridging::VlanId(vlanId)));
  };
  snoop(10);
  snoop(20);
  chassis->startAgent();
  const auto machine = agent()->schanAccelIgmpSnoopingStatusDirSm();

  // None of these three calls may change the count: VLAN 20 gets a new status object, VLAN 30 is
  // handled without having one, and the handler runs once more. Were VLAN 20 counted twice,
  // trapping would stay on after both deletions.
  snoop(20);
  machine->handleVlanStatus(Bridging::VlanId(30));
  machine->handleVlanStatus();
  EXPECT_EQ(machine->numEnabledVlans(), 2);
  snooping->vlanStatusDel(Bridging::VlanId(10));
  EXPECT_TRUE(chassis->sysStatus()->igmpTrappingEnabled());
  snooping->vlanStatusDel(Bridging::VlanId(20));
  EXPECT_FALSE(chassis->sysStatus()->igmpTrappingEnabled());

  // Handled at a count of 0 and without a status: the count must stay there, so that the next VLAN
  // switches trapping on.
  machine->handleVlanStatus(Bridging::VlanId(30));
  snoop(30);
  EXPECT_TRUE(chassis->sysStatus()->igmpTrappingEnabled());
}

TEST_F(PublishedStatus, ARestartThatFindsNoSnoopingVlanStopsTrapping) {
  const Bridging::VlanId vlan10(10);
  chassis->igmpSnoopingStatus()->vlanStatusIs(Bridging::IgmpSnooping::vlanStatusFactory(vlan10));
  chassis->startAgent();
  EXPECT_TRUE(chassis->sysStatus()->igmpTrappingEnabled());

  chassis->stopAgent();
  // Deleted while no agent runs, so the new one gets no notification and must clear the flag from
  // what it finds.
  chassis->igmpSnoopingStatus()->vlanStatusDel(vlan10);
  chassis->startAgent();
  EXPECT_FALSE(chassis->sysStatus()->igmpTrappingEnabled());
  EXPECT_EQ(agent()->schanAccelIgmpSnoopingStatusDirSm()->numEnabledVlans(), 0);
}

TEST_F(PublishedStatus, OnlyAPetraALeavesMulticastToSoftware) {
  const auto flags = [config = chassis->igmpSnoopingHwConfig()] {
    return std::array{config->pimSwForwarding(), config->linkLocalMulticastSwForwarding(),
                      config->igmpSwFloodingWhenSnoopingDisabled(),
                      config->pimSwFloodingWhenSnoopingDisabled(),
                      config->linkLocalMulticastSwFloodingWhenSnoopingDisabled()};
  };
  chassis->sysStatus()->oldestFapInSystemIs(FapType::petraA);
  chassis->startAgent();
  EXPECT_THAT(flags(), testing::Each(true));
  chassis->sysStatus()->oldestFapInSystemIs(FapType::arad);
  // Only the third flag, IGMP flooding with snooping disabled, stays on for arad.
  EXPECT_THAT(flags(), ElementsAre(false, false, true, false, false));
}

TEST_F(PublishedStatus, AMachineThatLacksAnInputWaitsForTheStart) {
  const Zyl::GenericIf bundle = Host::byName(chassis->routingBundle());
  bundle("routing6InfoIs", nullptr);
  chassis->buildAgent();
  agent()->handleSchanAccelEnabled();
  const auto igmpMachine = agent()->schanAccelIgmpSnoopingStatusDirSm();
  EXPECT_TRUE(igmpMachine);
  EXPECT_FALSE(agent()->routingStatusSm());

  // The missing input makes init raise, but the machine whose inputs are there already exists. The
  // second init must keep that IGMP machine, hence the comparison of pointers below.
  EXPECT_RAISES(agent()->doInit(), Zyl::RangeException, "routing6Info");
  EXPECT_EQ(chassis->mirroringHwStatus()->maxSupportedSessions(), 0);

  bundle("routing6InfoIs", chassis->routing6Info());
  chassis->initAgent();
  EXPECT_EQ(agent()->schanAccelIgmpSnoopingStatusDirSm(), igmpMachine);
  EXPECT_TRUE(agent()->routingStatusSm());
}

}  // namespace
}  // namespace Hardware::Sand
