/*
 * Changes cable groups through the simulator and compares what reaches the card slices and the
 * local tunnel map. A slice entry such as 3/1:10 is an interface with its VLAN, stored with the
 * interface's own card, while the mux entry is stored with the mux interface's card. A tunnel such
 * as 3/1:10>3/48 joins the two, so it depends on the group and on both slices.
 */
#include "chassis/Card.gen.h"
#include "vcable/VcableTest.h"

namespace Testing {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using VirtualCable::VcableIntf;

using VcableConfig = VcableTest;

TEST_F(VcableConfig, EachInterfaceGoesToItsOwnSliceAndLeavesIt) {
  simulator->memberIs(muxA, port3, 10);
  simulator->memberIs(muxA, port4, 11);
  // Setting the same member again replaces its VLAN: 11 gives way to 12 and no second entry
  // remains.
  simulator->memberIs(muxA, port4, 12);
  EXPECT_THAT(sliceEntries("Linecard3"), ElementsAre("mux 3/48", "3/1:10"));
  EXPECT_THAT(sliceEntries("Linecard4"), ElementsAre("4/1:12"));
  EXPECT_THAT(localTunnels(), ElementsAre("3/1:10>3/48", "4/1:12>3/48"));

  simulator->memberDel(muxA, port3);
  EXPECT_THAT(sliceEntries("Linecard3"), ElementsAre("mux 3/48"));
  EXPECT_THAT(localTunnels(), ElementsAre("4/1:12>3/48"));

  simulator->groupDel(muxA);
  EXPECT_THAT(sliceEntries("Linecard3"), IsEmpty());
  EXPECT_THAT(sliceEntries("Linecard4"), IsEmpty());
  EXPECT_THAT(localTunnels(), IsEmpty());
  EXPECT_EQ(vcable()->localMap()->groupCount(), 0);
}

TEST_F(VcableConfig, WithdrawnGroupTakesEveryTunnelOverItsMuxInterface) {
  simulator->memberIs(muxA, port3, 10);
  // This tunnel is written straight into the map, with no group member behind it. It must still go
  // with muxA, since withdrawal goes by the mux interface, while the one over muxB stays.
  vcable()->localMap()->tunnelIs(Hardware::Sand::VcableTunnel(muxA, 11, port4));
  vcable()->localMap()->tunnelIs(Hardware::Sand::VcableTunnel(muxB, 12, port5));
  simulator->groupDel(muxA);
  EXPECT_THAT(localTunnels(), ElementsAre("5/1:12>4/48"));
}

TEST_F(VcableConfig, SlicesAreNoticedAtTheNextSlotChange) {
  // An object of another type under a slice's name must not be taken for a slice, so port5 gets no
  // tunnel below.
  chassis->vcableSliceConfigDir()->entityPtrIs("Linecard5", Zyl::dirFactory("no slice"));
  config->tpidIs(0x88a8);
  simulator->memberIs(muxA, port4, 11);
  simulator->memberIs(muxA, port5, 12);
  EXPECT_THAT(localTunnels(), ElementsAre("4/1:11>3/48"));

  const auto slice = simulator->sliceIs("Linecard5");
  // The new slice stays empty until the slot change, which then brings both the waiting member and
  // the tpid set before the slice existed.
  EXPECT_THAT(sliceEntries("Linecard5"), IsEmpty());
  changeSlot();
  EXPECT_THAT(sliceEntries("Linecard5"), ElementsAre("5/1:12"));
  EXPECT_EQ(slice->config()->tpid(), 0x88a8);

  // Without its mux interface's slice, nothing of a group stands anywhere.
  simulator->sliceDel("Linecard3");
  changeSlot();
  simulator->memberIs(muxA, port4, 13);
  EXPECT_THAT(sliceEntries("Linecard4"), IsEmpty());
  EXPECT_THAT(sliceEntries("Linecard5"), IsEmpty());
  EXPECT_THAT(localTunnels(), IsEmpty());
}

TEST_F(VcableConfig, GroupFollowsTheCardOfItsMuxInterface) {
  simulator->memberIs(port5, port3, 10);
  // The group's configuration is not touched between rounds, so the second insertion must bring
  // the same tunnel back, and pulling the card must clear it again.
  for (int life = 0; life < 2; ++life) {
    chassis->insertLinecard(5, 1, 4);
    settle();
    EXPECT_THAT(published(), ElementsAre("3/1:10>5/1"));
    chassis->pullCard(5);
    settle();
    EXPECT_THAT(sliceEntries("Linecard3"), IsEmpty());
    EXPECT_THAT(published(), IsEmpty());
  }
}

TEST_F(VcableConfig, GroupWithoutMuxInterfaceWritesNothing) {
  simulator->sliceIs("");  // Where an interface of no card is looked for.
  simulator->memberIs(Umbric::IntfId(), port3, 10);
  changeSlot();
  EXPECT_THAT(sliceEntries(""), IsEmpty());
  EXPECT_THAT(sliceEntries("Linecard3"), IsEmpty());
  EXPECT_EQ(vcable()->localMap()->groupCount(), 0);
}

TEST_F(VcableConfig, InterfaceInTwoGroupsStaysWithTheOneThatKeepsIt) {
  for (const bool wholeGroup : {false, true}) {
    // Each row names the group that leaves and what must remain. When muxB leaves, port3 returns
    // to VLAN 10 over 3/48, although muxB was the last to take it.
    for (const auto& [leaves, entry, tunnel] :
         {std::tuple(muxA, "3/1:20", "3/1:20>4/48"), std::tuple(muxB, "3/1:10", "3/1:10>3/48")}) {
      SCOPED_TRACE(Zyl::format("leaves {}, whole group {}", leaves, wholeGroup));
      simulator->memberIs(muxA, port3, 10);
      simulator->memberIs(muxB, port3, 20);
      wholeGroup ? simulator->groupDel(leaves) : simulator->memberDel(leaves, port3);
      // Contains is used because Linecard3 also holds the entry for mux 3/48 while muxA exists.
      EXPECT_THAT(sliceEntries("Linecard3"), testing::Contains(entry));
      EXPECT_THAT(localTunnels(), ElementsAre(tunnel));

      // Both groups go before the next round, so each combination starts from nothing.
      config->groupsDelAll();
      EXPECT_THAT(sliceEntries("Linecard3"), IsEmpty());
      EXPECT_THAT(localTunnels(), IsEmpty());
    }
  }
}

// The slice's going is noticed only at the next slot change, so the interface is still split when
// its group lets it go.
TEST_F(VcableConfig, InterfaceWhoseSliceWentWaitsForItInTheGroupThatKeepsIt) {
  simulator->sliceIs("Linecard5");
  simulator->memberIs(muxA, port5, 10);
  simulator->memberIs(muxB, port5, 20);
  ASSERT_THAT(localTunnels(), ElementsAre("5/1:20>4/48"));
  simulator->sliceDel("Linecard5");
  simulator->memberDel(muxB, port5);
  // muxA still names port5, but the slice has gone, so the interface cannot move over yet and no
  // tunnel may be left.
  EXPECT_THAT(localTunnels(), IsEmpty());

  simulator->sliceIs("Linecard5");
  changeSlot();
  EXPECT_THAT(sliceEntries("Linecard5"), ElementsAre("5/1:10"));
  EXPECT_THAT(localTunnels(), ElementsAre("5/1:10>3/48"));
}

TEST_F(VcableConfig, GroupReplacedByASmallerOneLosesMembers) {
  simulator->memberIs(muxA, port3, 10);
  simulator->memberIs(muxA, port4, 11);
  // Kept so that it can be written to after its replacement; that late write of VLAN 12 must
  // change nothing, while the same kind of write to the new group takes effect.
  const auto former = config->groups(muxA);
  const auto smaller = VirtualCable::vcableGroupFactory(muxA);
  smaller->vcableIntfIs(VcableIntf(10, port3));
  config->groupsIs(smaller);
  EXPECT_THAT(sliceEntries("Linecard4"), IsEmpty());

  former->vcableIntfIs(VcableIntf(12, port4));
  smaller->vcableIntfIs(VcableIntf(13, port3));
  EXPECT_THAT(localTunnels(), ElementsAre("3/1:13>3/48"));
}

TEST_F(VcableConfig, StartRemovesOnlyWhatNoGroupNames) {
  simulator->memberIs(muxA, port3, 10);
  simulator->memberIs(muxB, port4, 11);
  chassis->stopAgent();
  // The group goes while no agent runs, so its entries are still in the slice when the agent
  // starts and the start itself has to remove them.
  simulator->groupDel(muxB);
  const auto slice = Zyl::dynamicCast<Hardware::Sand::VcableSliceConfig>(
      chassis->vcableSliceConfigDir()->entityPtr("Linecard4"));
  // These entries name interfaces of card 3 but are put into card 4's slice. They survive the
  // start because muxA still names them, whereas those of muxB go.
  slice->muxIntfIs(muxA, true);
  slice->vcableIntfIs(VcableIntf(10, port3));

  chassis->startAgent();
  EXPECT_THAT(sliceEntries("Linecard4"), ElementsAre("mux 3/48", "3/1:10"));
}

}  // namespace
}  // namespace Testing
