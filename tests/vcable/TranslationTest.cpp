/*
 * Follows a cable from its configuration to its published state and checks each step on the way. A
 * slice takes the configuration and reports it, the agent then requests translations, and the
 * cable is published once the forwarding side has programmed them. Tests hold a step back by
 * stalling a slice or the translator, or write a report or an answer directly. What passes through
 * the simulator needs settle() before it is compared; direct writes are mostly checked at once.
 */
#include "vcable/SliceStatus.gen.h"
#include "vcable/VcableTest.h"
#include "zyl/Generic.h"

namespace Testing {
namespace {

using namespace Hardware::Sand;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using VirtualCable::VcableIntf;

using VcableTranslation = VcableTest;

TEST_F(VcableTranslation, EachStageWaitsForItsAnswer) {
  simulator->slice("Linecard3")->stalledIs(true);
  simulator->translator()->stalledIs(true);
  simulator->memberIs(muxA, port4, 11);
  EXPECT_THAT(requests(), IsEmpty());
  settle();
  // Linecard4 has reported the member, but the mux interface is on the stalled Linecard3, so the
  // tunnel cannot be requested yet.
  EXPECT_THAT(requests(), ElementsAre("eve 4/1:11"));
  simulator->slice("Linecard3")->stalledIs(false);
  settle();
  EXPECT_THAT(requests(), ElementsAre("eve 4/1:11", "4/1:11>3/48"));

  // The translator stays stalled, so the test gives the answers. Publishing needs both the tunnel,
  // with its flag true, and the default translation; losing either one withdraws the cable.
  const auto programmed = chassis->vtStatus();
  const VcableTunnel tunnel(muxA, 11, port4);
  programmed->p2pTunnelIs(tunnel, true);
  EXPECT_THAT(published(), IsEmpty());
  programmed->defaultEveIs(VcableIntf(11, port4));
  EXPECT_THAT(published(), ElementsAre("4/1:11>3/48"));
  programmed->p2pTunnelIs(tunnel, false);
  EXPECT_THAT(published(), IsEmpty());
  programmed->p2pTunnelIs(tunnel, true);
  EXPECT_THAT(published(), ElementsAre("4/1:11>3/48"));
  programmed->defaultEveDel(port4);
  EXPECT_THAT(published(), IsEmpty());
}

TEST_F(VcableTranslation, WhatIsNoLongerReportedIsWithdrawn) {
  simulator->memberIs(muxA, port3, 10);
  simulator->memberIs(muxB, port4, 11);
  settle();

  // Only the tunnel depends on the mux interface. The default translation stays requested because
  // Linecard3 still reports the member.
  simulator->slice("Linecard3")->status()->muxIntfIs(muxA, false);
  settle();
  EXPECT_THAT(requests(), ElementsAre("eve 3/1:10", "eve 4/1:11", "4/1:11>4/48"));
  EXPECT_THAT(published(), ElementsAre("4/1:11>4/48"));

  simulator->memberDel(muxB, port4);
  settle();
  EXPECT_THAT(requests(), ElementsAre("eve 3/1:10"));
  EXPECT_THAT(published(), IsEmpty());
}

TEST_F(VcableTranslation, ReportOfAnUnconfiguredInterfaceAsksForNothing) {
  simulator->groupIs(muxA);
  settle();
  // There is no settle() after this, so the check sees the agent's response to the report itself.
  simulator->slice("Linecard4")->status()->vcableIntfIs(VcableIntf(11, port4));
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(VcableTranslation, MuxInterfaceFindsItsTunnelsWithoutALocalGroup) {
  const auto reports = vcable()->sliceAggStatus();
  // Both tunnels are put into the local map by hand, with no group configured. Only muxA is
  // reported below, so only its tunnel may be requested.
  vcable()->localMap()->tunnelIs(VcableTunnel(muxB, 10, port3));
  vcable()->localMap()->tunnelIs(VcableTunnel(muxA, 10, port3));
  reports->vcableIntfIs(VcableIntf(10, port3));
  reports->muxIntfIs(muxA, true);
  EXPECT_THAT(requests(), ElementsAre("eve 3/1:10", "3/1:10>3/48"));
}

TEST_F(VcableTranslation, SliceThatGoesTakesOnlyItsOwnInterfaces) {
  simulator->memberIs(muxA, port3, 10);
  simulator->memberIs(muxA, port4, 11);
  settle();
  simulator->sliceDel("Linecard4");
  settle();
  EXPECT_THAT(requests(), ElementsAre("eve 3/1:10", "3/1:10>3/48"));
  EXPECT_THAT(published(), ElementsAre("3/1:10>3/48"));

  // An entry that is not a slice status counts as a slice that has gone, so the requests of the
  // old one must be withdrawn.
  chassis->vcableSliceStatusDir()->entityPtrIs("Linecard3", Zyl::dirFactory("no slice"));
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(VcableTranslation, ReplacedSliceStatusIsFollowedAfresh) {
  simulator->memberIs(muxA, port4, 11);
  settle();
  const auto slices = vcable()->sliceStatusDirSm();
  // A weak link lets the test recognise the machine later without keeping it alive.
  const Zyl::Link<VcableSliceStatusSm> machine = slices->sliceStatusSm("Linecard4");
  const Disturbances seen(*chassis);
  slices->handleSlice("Linecard4");
  EXPECT_EQ(slices->sliceStatusSm("Linecard4"), machine.lock()) << "the same report, the same one";
  EXPECT_EQ(seen.requestChanges(), 0);

  const auto fresh = vcableSliceStatusFactory("Linecard4");
  chassis->vcableSliceStatusDir()->entityPtrIs("Linecard4", fresh);
  // The simulator still holds the replaced status. A report written there must no longer reach the
  // agent; only the one in fresh counts.
  simulator->slice("Linecard4")->status()->vcableIntfIs(VcableIntf(12, port4));
  EXPECT_THAT(requests(), IsEmpty());

  fresh->vcableIntfIs(VcableIntf(11, port4));
  EXPECT_THAT(requests(), ElementsAre("eve 4/1:11", "4/1:11>3/48"));
}

TEST_F(VcableTranslation, ChangedTunnelReplacesTheOldOneWithoutAnOutage) {
  simulator->memberIs(muxA, port3, 10);
  simulator->groupIs(muxB);
  settle();
  const Disturbances seen(*chassis);

  simulator->memberIs(muxA, port3, 20);
  EXPECT_EQ(seen.requestChanges(), 0) << "the slice has not taken the new tag yet";
  settle();
  EXPECT_THAT(requests(), ElementsAre("eve 3/1:20", "3/1:20>3/48"));
  EXPECT_THAT(published(), ElementsAre("3/1:20>3/48"));

  // The port is in both cables for a moment. The old tunnel has to stay published until the new
  // one is programmed, or the outage count at the end would rise.
  simulator->memberIs(muxB, port3, 30);
  simulator->memberDel(muxA, port3);
  settle();
  EXPECT_THAT(requests(), ElementsAre("eve 3/1:30", "3/1:30>4/48"));
  EXPECT_THAT(published(), ElementsAre("3/1:30>4/48"));

  // With the same tag, the slice has nothing new to report.
  simulator->memberIs(muxA, port3, 30);
  simulator->memberDel(muxB, port3);
  settle();
  EXPECT_THAT(requests(), ElementsAre("eve 3/1:30", "3/1:30>3/48"));
  EXPECT_THAT(published(), ElementsAre("3/1:30>3/48"));
  EXPECT_EQ(seen.outages(), 0);
}

TEST_F(VcableTranslation, OldTunnelGoesThoughTheNewMuxInterfaceIsNotReported) {
  simulator->memberIs(muxA, port3, 10);
  settle();
  // Here the new tunnel cannot be requested, as its mux interface is on the stalled card. The old
  // one is not kept waiting for it, so unlike in the test above nothing stays published.
  simulator->slice("Linecard4")->stalledIs(true);
  simulator->memberIs(muxB, port3, 20);
  simulator->memberDel(muxA, port3);
  settle();
  EXPECT_THAT(requests(), ElementsAre("eve 3/1:20"));
  EXPECT_THAT(published(), IsEmpty());
}

TEST_F(VcableTranslation, TpidIsSettledOnlyWhenAllSlicesAgree) {
  // The value must reach both the published status and the driver.
  const auto expectTpid = [&](U16 tpid) {
    settle();
    EXPECT_EQ(status->tpid(), tpid);
    EXPECT_EQ(driver->vcableTpid(), tpid);
  };
  config->tpidIs(0x88a8);
  expectTpid(0x88a8);

  simulator->sliceIs("Linecard5");  // It reports 0 until the TPID reaches it.
  simulator->slice("Linecard5")->stalledIs(true);
  config->tpidIs(0x9100);
  // Slices 3 and 4 have taken 0x9100 while Linecard5 still reports 0, so the last agreed value
  // stays. Removing the odd one out is enough to settle the new one, and with no slices left the
  // value is 0.
  expectTpid(0x88a8);
  simulator->sliceDel("Linecard5");
  expectTpid(0x9100);

  simulator->sliceDelAll();
  expectTpid(0);
}

TEST_F(VcableTranslation, HandlersForAWholeCollectionTraceTheirEntry) {
  const Zyl::GenericIf machine = Zyl::toValue(vcable()->vtSm());
  for (const char* handler :
       {"handleVcableIntf", "handleMuxIntf", "handleP2pTunnel", "handleDefaultEve"}) {
    // A new capture for each handler keeps the line of an earlier one from satisfying the check.
    const TraceCapture trace("VcableSm/8");
    machine(handler);
    EXPECT_THAT(trace.text(), HasSubstr(Zyl::format(": VcableVtSm::{}\n", handler)));
  }
}

TEST_F(VcableTranslation, RefusedTpidIsTracedAndNotRetried) {
  const TraceCapture trace("VcableSm/0");
  driver->failingIs("sandDmaVcableSetProto", true);
  config->tpidIs(0x88a8);
  settle();
  driver->failingDelAll();
  // Gives a retry time to happen after the driver accepts calls again. The status shows 0x88a8,
  // which is 34984 in the trace, while the driver stays at 0.
  advance(60);
  EXPECT_THAT(trace.text(), HasSubstr("sandDmaVcableSetProto(34984) refused"));
  EXPECT_EQ(status->tpid(), 0x88a8);
  EXPECT_EQ(driver->vcableTpid(), 0);
}

}  // namespace
}  // namespace Testing
