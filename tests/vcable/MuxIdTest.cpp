/*
 * Runs the LAG state machine on hand-filled collections, without a chassis, and checks the exact
 * order of its mux id calls to the recording driver. A LAG gets the id of its chosen member plus
 * one, and 0 when no member is chosen. Each test changes LAGs or devices and then takes the
 * recorded calls, so a call too many fails as surely as a missing one.
 */
#include "driver/Controls.gen.h"
#include "support/Observe.h"
#include "vcable/LagDmaSm.gen.h"
#include "vcable/LocalEntities.gen.h"
#include "zyl/Singleton.h"

namespace Hardware::Sand {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class VcableMuxId : public testing::Test {
 protected:
  VcableMuxId() { driver->recordingIs(true); }

  // Kept out of the constructor so that a test can fill the collections first and see what the
  // machine does with entries it finds at its start.
  void start() { sm = vcableLagDmaSmFactory(lags, devs); }

  // Replaces the whole LAG of that name: a member left out of the list is gone, and an empty list
  // leaves a LAG without members.
  void lagIs(const Zyl::String& name, std::initializer_list<std::pair<const char*, int>> members) {
    LagDevice lag(name, LagId(1));
    for (const auto& [member, id] : members) {
      lag.lagMemberDeviceIs(LagMemberDevice(member, LagMemberId(id)));
    }
    lags->lagDeviceIs(lag);
  }

  static std::string muxId(std::string_view lag, int id) {
    return Zyl::format("sandDmaVcableSetMuxid({}, {})", lag, id);
  }

  const Zyl::Ptr<SandDmaDriver> driver = Zyl::singleton<SandDmaDriver>();
  const Zyl::Ptr<SandDmaLags> lags = sandDmaLagsFactory("lags");
  const Zyl::Ptr<VcableDevs> devs = vcableDevsFactory("devs");
  Zyl::Ptr<VcableLagDmaSm> sm;
};

TEST_F(VcableMuxId, StartClearsEveryLagAndThenChoosesOnce) {
  lagIs("po1", {{"et3_1", 0}, {"et3_2", 1}});
  lagIs("po2", {{"et4_1", 0}});
  for (const char* name : {"et3_1", "et3_2", "et5_1"}) devs->vcableDevIs(name, true);
  start();
  // Letting the machine go must add no call of its own, so the list below ends with the choice for
  // po1. Ethernet device et3_2 qualifies too, but only one member is chosen.
  sm = nullptr;
  EXPECT_THAT(driver->takeCalls(), ElementsAre(muxId("po1", 0), muxId("po2", 0), muxId("po1", 1)));
}

TEST_F(VcableMuxId, ChoiceHoldsUntilItsMemberChanges) {
  start();
  lagIs("po1", {{"et3_1", 4}, {"et3_2", 7}});
  devs->vcableDevIs("et3_2", true);
  devs->vcableDevIs("et3_1", true);
  // The new id belongs to et3_1, while et3_2 with id 7 is the choice, so the only call so far is
  // the one with 8.
  lagIs("po1", {{"et3_1", 5}, {"et3_2", 7}});
  EXPECT_THAT(driver->takeCalls(), ElementsAre(muxId("po1", 8)));

  // The choice falls to et3_1, whose id is now 5, which gives 6. Its null id then gives 65, and
  // its removal gives 0, as et3_2 is no longer enabled. Deleting et3_2 changes nothing more.
  devs->vcableDevIs("et3_2", false);
  lagIs("po1", {{"et3_1", LagMemberId::null().value()}, {"et3_2", 7}});
  devs->vcableDevDel("et3_1");
  devs->vcableDevDel("et3_2");
  EXPECT_THAT(driver->takeCalls(), ElementsAre(muxId("po1", 6), muxId("po1", 65), muxId("po1", 0)));
}

TEST_F(VcableMuxId, MemberIsFollowedFromLagToLag) {
  start();
  devs->vcableDevIs("et3_1", true);
  lagIs("po1", {{"et3_1", 0}});
  // The member is now in both LAGs, and po1 keeps its choice until it loses the member itself.
  lagIs("po2", {{"et3_1", 2}});
  lagIs("po1", {});
  devs->vcableDevDel("et3_1");
  EXPECT_THAT(driver->takeCalls(),
              ElementsAre(muxId("po1", 1), muxId("po2", 3), muxId("po1", 0), muxId("po2", 0)));
}

TEST_F(VcableMuxId, NamelessDeviceStandsForNoChoice) {
  // This entry is in no LAG and must not get in the way of a later choice: et3_1 with id 2 still
  // gives the single call with 3.
  devs->vcableDevIs("", true);
  start();
  devs->vcableDevIs("et3_1", true);
  lagIs("po1", {{"et3_1", 2}});
  EXPECT_THAT(driver->takeCalls(), ElementsAre(muxId("po1", 3)));
}

TEST_F(VcableMuxId, LagThatGoesIsForgottenWithoutACall) {
  start();
  devs->vcableDevIs("et3_1", true);
  lagIs("po1", {{"et3_1", 0}});
  driver->takeCalls();
  lags->lagDeviceDel("po1");
  EXPECT_THAT(driver->takeCalls(), IsEmpty());
  // The same member with the same id is set again, which shows that the old choice was dropped
  // along with the LAG.
  lagIs("po1", {{"et3_1", 0}});
  EXPECT_THAT(driver->takeCalls(), ElementsAre(muxId("po1", 1)));
}

TEST_F(VcableMuxId, RefusalIsTracedAndNotRetried) {
  const Testing::TraceCapture trace("VcableSm/0");
  start();
  driver->failingIs("sandDmaVcableSetMuxid", true);
  devs->vcableDevIs("et3_1", true);
  lagIs("po1", {{"et3_1", 0}});
  // The LAG changes but its choice does not, so the refused call is not repeated even though the
  // driver never took it.
  lagIs("po1", {{"et3_1", 0}, {"et3_2", 1}});
  EXPECT_THAT(driver->takeCalls(), ElementsAre(muxId("po1", 1)));
  EXPECT_THAT(trace.text(), testing::HasSubstr(muxId("po1", 1) + " refused"));
}

TEST(VcableLagMap, TextFormReadsBack) {
  const VcableLagMap choice("po5", LagMemberDevice("et3_1", LagMemberId(3)));
  const Zyl::String text = Zyl::valueToStrep(choice);
  EXPECT_EQ(text, "Value('Hardware::Sand::VcableLagMap', ** {'lagDevName': 'po5', 'member': " +
                      Zyl::valueToStrep(choice.member()) + "})");
  EXPECT_EQ(Zyl::valueFromStrep<VcableLagMap>(text), choice);
  EXPECT_EQ(VcableLagMap("po5", {}).dmaMemberId(), 0);

  // Leaving the end off lets each case below finish the text its own way: no attributes give the
  // default value, while an unknown name or a missing close raises.
  const std::string head = "Value('Hardware::Sand::VcableLagMap', ** {";
  EXPECT_EQ(Zyl::valueFromStrep<VcableLagMap>(head + "})"), VcableLagMap());
  EXPECT_RAISES(Zyl::valueFromStrep<VcableLagMap>(head + "'lagName': 'po5'})"), Zyl::RangeException,
                "VcableLagMap has no such attribute: lagName");
  EXPECT_RAISES(Zyl::valueFromStrep<VcableLagMap>(head + "'lagDevName': 'po5'"),
                Zyl::RangeException, "premature end of value type VcableLagMap");
}

}  // namespace
}  // namespace Hardware::Sand
