#include "chassis/BridgingAgents.gen.h"
#include "chassis/ByName.h"
#include "entities/KernelNetworkInfo.gen.h"
#include "types/SandDma.gen.h"
#include "vcable/VcableTest.h"

namespace Testing {
namespace {

using testing::ElementsAre;

class VcableRestart : public VcableTest {
 protected:
  VcableRestart() {
    config->tpidIs(0x88a8);
    simulator->memberIs(muxA, port3, 10);
    simulator->memberIs(muxB, port4, 11);
    settle();
  }
};

TEST_F(VcableRestart, DisturbsNothingThatIsStillConfigured) {
  const Disturbances seen(*chassis);
  chassis->restartAgent();
  settle();
  EXPECT_THAT(published(), ElementsAre("3/1:10>3/48", "4/1:11>4/48"));
  EXPECT_EQ(status->tpid(), 0x88a8);
  EXPECT_EQ(seen.requestChanges(), 0);
  EXPECT_EQ(seen.outages(), 0);

  simulator->groupDel(muxA);
  settle();
  EXPECT_THAT(requests(), ElementsAre("eve 4/1:11", "4/1:11>4/48"));
}

TEST_F(VcableRestart, LagHasItsMuxIdAgainAndLosesItWithItsMember) {
  const Umbric::IntfId lag("Port-Channel1");
  chassis->lagAgent()->addLag(lag);
  for (const auto& [slot, port] : {std::pair(5, port5), std::pair(4, port4)}) {
    chassis->insertLinecard(slot, 1, 4);
    chassis->kernelNetworkInfoRoot()->interfaceByNameIs(Hardware::Sand::intfDeviceName(port));
    chassis->lagAgent()->addMember(lag, port);
    settle();
  }
  const U32 muxId = driver->lagMember("et4_1").memberId() + 1;
  EXPECT_EQ(driver->muxId("po1"), muxId);

  chassis->restartAgent();
  settle();
  EXPECT_EQ(driver->muxId("po1"), muxId);

  chassis->lagAgent()->removeMember(lag, port4);
  settle();
  EXPECT_EQ(driver->muxId("po1"), 0);
}

// Ethernet3/1 joins a second cable, which takes its tunnel. The new tunnel is programmed and the
// agent stops before the old one goes.
TEST_F(VcableRestart, MemberOfTwoCablesLeavesOnlyTheOneThatNoLongerCarriesIt) {
  const Umbric::IntfId lag("Port-Channel1");
  chassis->lagAgent()->addLag(lag);
  chassis->insertLinecard(3, 1, 4);
  chassis->kernelNetworkInfoRoot()->interfaceByNameIs(Hardware::Sand::intfDeviceName(port3));
  chassis->lagAgent()->addMember(lag, port3);
  simulator->translator()->stalledIs(true);
  simulator->memberIs(muxB, port3, 10);
  settle();
  chassis->vtStatus()->p2pTunnelIs(Hardware::Sand::VcableTunnel(muxB, 10, port3), true);
  const U32 muxId = driver->lagMember("et3_1").memberId() + 1;
  EXPECT_EQ(driver->muxId("po1"), muxId);

  chassis->stopAgent();
  simulator->translator()->stalledIs(false);
  settle();
  chassis->startAgent();
  settle();
  EXPECT_THAT(published(), ElementsAre("3/1:10>4/48", "4/1:11>4/48"));
  EXPECT_EQ(driver->muxId("po1"), muxId);
}

// The slices take a new TPID after the agent that gave it to them has stopped, so they report
// nothing new to the next one, nor to a start that stops before the agent initialises.
TEST_F(VcableRestart, TpidThatTheSlicesTookWhileStoppedIsSettledAtStart) {
  for (const auto& [aborted, tpid] : {std::pair(false, 0x9100), std::pair(true, 0x8100)}) {
    SCOPED_TRACE(Zyl::format("aborted start {}", aborted));
    config->tpidIs(tpid);
    chassis->stopAgent();
    settle();
    if (aborted) {
      chassis->buildAgent();
      chassis->stopAgent();
    }
    chassis->startAgent();
    settle();
    EXPECT_EQ(status->tpid(), tpid);
    EXPECT_EQ(driver->vcableTpid(), tpid);
  }
}

TEST_F(VcableRestart, SecondStartByNameOnlyPrunes) {
  const auto root = vcable();
  const auto machines =
      std::tuple(root->localMap(), root->configSm(), root->vtSm(), root->lagDmaSm());
  status->groups(muxA)->vcableIntfIs(VirtualCable::VcableIntf(12, port5));
  Host::byName(root)("handleInitialized");
  EXPECT_EQ(std::tuple(root->localMap(), root->configSm(), root->vtSm(), root->lagDmaSm()),
            machines);
  EXPECT_EQ(status->groups(muxA)->vcableIntfCount(), 1);
}

TEST_F(VcableRestart, PrunesWhatIsNoLongerConfigured) {
  chassis->stopAgent();
  status->groups(muxA)->vcableIntfIs(VirtualCable::VcableIntf(12, port5));
  status->vcableEnabledIs(port5, true);
  status->groupsIs(port5)->vcableIntfIs(VirtualCable::VcableIntf(13, muxB));
  status->vcableEnabledIs(muxB, true);
  chassis->vtStatus()->p2pTunnelDel(Hardware::Sand::VcableTunnel(muxB, 11, port4));
  config->tpidIs(0x9100);
  simulator->slice("Linecard4")->status()->tpidIs(0x9100);  // The slices settle no TPID.
  simulator->memberIs(muxA, port3, 20);
  simulator->memberDel(muxB, port4);

  chassis->startAgent();
  EXPECT_EQ(status->tpid(), 0);
  EXPECT_FALSE(status->groupsHas(port5));
  EXPECT_EQ(status->groups(muxA)->vcableIntfCount(), 1);
  EXPECT_EQ(status->groups(muxA)->vcableIntf(port3).tag(), 10);
  ASSERT_TRUE(status->groupsHas(muxB));
  EXPECT_EQ(status->groups(muxB)->vcableIntfCount(), 0);
  EXPECT_EQ(status->vcableEnabledCount(), 1);
  EXPECT_TRUE(status->vcableEnabled(port3));
}

// A start prunes the last member of a cable that is still configured, and keeps the cable published
// empty; with no member left to leave it, it goes with its configuration, whenever that goes.
TEST_F(VcableRestart, CablePrunedEmptyGoesWithItsConfiguration) {
  for (const bool muxSliceWent : {false, true}) {
    for (const bool whileStopped : {false, true}) {
      SCOPED_TRACE(
          Zyl::format("mux slice went {}, removed while stopped {}", muxSliceWent, whileStopped));
      simulator->memberIs(muxB, port4, 11);
      if (!simulator->slice("Linecard4")) simulator->sliceIs("Linecard4");
      changeSlot();
      settle();
      chassis->stopAgent();
      chassis->vtStatus()->p2pTunnelDel(Hardware::Sand::VcableTunnel(muxB, 11, port4));
      simulator->memberDel(muxB, port4);
      if (muxSliceWent) simulator->sliceDel("Linecard4");
      chassis->startAgent();
      settle();
      ASSERT_TRUE(status->groupsHas(muxB));
      EXPECT_EQ(status->groups(muxB)->vcableIntfCount(), 0);

      if (whileStopped) chassis->stopAgent();
      simulator->groupDel(muxB);
      if (whileStopped) chassis->startAgent();
      settle();
      EXPECT_FALSE(status->groupsHas(muxB));
      EXPECT_THAT(published(), ElementsAre("3/1:10>3/48"));
    }
  }
}

TEST_F(VcableRestart, WithdrawsTunnelsThatChangedOrWentMeanwhile) {
  chassis->stopAgent();
  simulator->memberDel(muxA, port3);
  simulator->memberIs(muxB, port3, 10);
  simulator->memberDel(muxB, port4);
  chassis->startAgent();
  settle();
  EXPECT_THAT(requests(), ElementsAre("eve 3/1:10", "3/1:10>4/48"));
  EXPECT_THAT(published(), ElementsAre("3/1:10>4/48"));
}

TEST_F(VcableRestart, WithdrawsRequestsOfASliceThatWentMeanwhile) {
  chassis->stopAgent();
  simulator->sliceDel("Linecard4");
  chassis->startAgent();
  settle();
  EXPECT_THAT(requests(), ElementsAre("eve 3/1:10", "3/1:10>3/48"));
  EXPECT_THAT(published(), ElementsAre("3/1:10>3/48"));
}

/// Ethernet5/1 rides over a mux interface of Linecard4, so that either card can go under it.
class VcablePulledCard : public VcableRestart, public testing::WithParamInterface<const char*> {
 protected:
  VcablePulledCard() {
    simulator->sliceIs("Linecard5");
    simulator->memberIs(muxB, port5, 12);
    settle();
  }
};

// The agent withdraws the requests as the card goes, but stops before the forwarding side answers:
// the next agent finds the translations gone, and no change of them will come to tell it.
TEST_P(VcablePulledCard, WithdrawsWhatWentUnprogrammedWhileStopped) {
  ASSERT_THAT(published(), ElementsAre("3/1:10>3/48", "4/1:11>4/48", "5/1:12>4/48"));
  simulator->sliceDel(GetParam());
  chassis->stopAgent();
  settle();
  chassis->startAgent();
  settle();
  const bool muxWent = GetParam() == std::string_view("Linecard4");
  const Lines left = muxWent ? Lines{"3/1:10>3/48"} : Lines{"3/1:10>3/48", "4/1:11>4/48"};
  EXPECT_EQ(published(), left);
}

INSTANTIATE_TEST_SUITE_P(MuxOrMember, VcablePulledCard, testing::Values("Linecard4", "Linecard5"));

TEST_F(VcableRestart, MissingInputIsRefusedBeforeAnyWrite) {
  const auto dma = Hardware::Sand::sandDmaStatusFactory("dma");
  const auto create = [&](const Zyl::Ptr<Zyl::Dir>& sliceStatusDir) {
    Hardware::Sand::vcableFactory(config, status, chassis->vcableSliceConfigDir(), sliceStatusDir,
                                  chassis->vtConfig(), chassis->vtStatus(), nullptr, nullptr, dma);
  };
  chassis->stopAgent();
  config->tpidIs(0x9100);
  simulator->slice("Linecard4")->status()->tpidIs(0x9100);  // The slices settle no TPID.
  EXPECT_RAISES(create(nullptr), Zyl::RangeException, "null _sliceStatusDir parameter");
  EXPECT_EQ(status->tpid(), 0x88a8);
  create(chassis->vcableSliceStatusDir());
  EXPECT_EQ(status->tpid(), 0);
}

}  // namespace
}  // namespace Testing
