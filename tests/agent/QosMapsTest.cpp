#include <functional>

#include "agent/AgentSm.gen.h"
#include "chassis/ByName.h"
#include "support/ChassisTest.h"

namespace Hardware::Sand {
namespace {

using Qos::Cos;
using Qos::Dscp;
using Qos::TrafficClass;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

class QosMaps : public Testing::ChassisTest {
 protected:
  void startReady() {
    chassis->qosHwStatus()->readyIs(true);
    chassis->startAgent();
    driver->recordingIs(true);
  }

  std::vector<int> reverseMap() const {
    std::vector<int> map;
    for (int tc = 0; tc <= 8; ++tc) map.push_back(agent()->tcToCosMap(TrafficClass(tc)).value());
    return map;
  }
};

TEST_F(QosMaps, TheChipsDefaultsFillWhatIsNotConfigured) {
  chassis->qosStatus()->dscpToTcMapIs(Dscp(46), TrafficClass(7));
  startReady();
  EXPECT_EQ(driver->dscpToTcCount(), 64);
  EXPECT_EQ(driver->dscpToTc(46), 7);
  EXPECT_EQ(driver->dscpToTc(47), 5);
  EXPECT_EQ(driver->cosToTc(0), 1);

  chassis->qosStatus()->dscpToTcMapDel(Dscp(46));
  EXPECT_THAT(driver->takeCalls(), ElementsAre("sandDmaSetDscpToTc(46, 5)"));
}

TEST_F(QosMaps, TheHighestCosWinsTheReverseMap) {
  startReady();
  for (int cos = 7; cos >= 0; --cos) {
    chassis->qosStatus()->cosToTcMapIs(Cos(cos), TrafficClass(3));
  }
  EXPECT_THAT(driver->takeCalls(), SizeIs(8 * (1 + 8)));
  EXPECT_EQ(driver->tcToCos(3), 7);
  EXPECT_THAT(reverseMap(), ElementsAre(1, 0, 2, 7, 4, 5, 6, 7, 8));

  chassis->qosStatus()->cosToTcMapIs(Cos::invalid(), TrafficClass(1));
  EXPECT_THAT(driver->takeCalls(), IsEmpty());
}

TEST_F(QosMaps, NothingIsProgrammedUntilTheHardwareIsReadyAndAHandlerRuns) {
  chassis->startAgent();
  driver->recordingIs(true);
  chassis->qosStatus()->cosToTcMapIs(Cos(1), TrafficClass(5));
  chassis->qosHwStatus()->readyIs(true);
  EXPECT_THAT(driver->takeCalls(), IsEmpty());
  EXPECT_THAT(reverseMap(), ElementsAre(1, 0, 2, 3, 4, 5, 6, 7, 8));

  Host::byName(chassis->qosBundle())("qosStatusIs", Qos::statusFactory("other"));
  EXPECT_THAT(driver->takeCalls(), SizeIs(8 * (1 + 8) + 64));
}

// However the status went away and came back, the maps end as a restart on the same status makes
// them. Traffic classes above 7 are left out: no pass empties them once a COS has mapped to one.
TEST_F(QosMaps, AStatusThatComesBackIsProgrammedAsAfterARestart) {
  const auto mounted = chassis->qosStatus();
  const auto other = Qos::statusFactory("other");
  other->cosToTcMapIs(Cos(7), TrafficClass(1));
  const Zyl::GenericIf bundle = Host::byName(chassis->qosBundle());
  const struct {
    const char* path;
    std::function<void()> away, back;
  } paths[] = {
      {"the agent pointed at another status", [&] { Host::byName(agent())("qosStatusIs", other); },
       [&] { Host::byName(agent())("qosStatusIs", mounted); }},
      {"the agent left without one", [&] { Host::byName(agent())("qosStatusIs", nullptr); },
       [&] { Host::byName(agent())("qosStatusIs", mounted); }},
      {"the bundle pointed at another status", [&] { bundle("qosStatusIs", other); },
       [&] { bundle("qosStatusIs", mounted); }},
  };
  for (const auto& [path, away, back] : paths) {
    mounted->cosToTcMapIs(Cos(3), TrafficClass(2));
    startReady();
    away();
    mounted->cosToTcMapIs(Cos(3), TrafficClass(6));
    mounted->dscpToTcMapIs(Dscp(8), TrafficClass(4));
    back();
    const std::vector<int> lived = reverseMap();
    const int cosToTc = driver->cosToTc(3), dscpToTc = driver->dscpToTc(8);
    chassis->restartAgent();
    EXPECT_EQ(reverseMap(), lived) << path;
    EXPECT_EQ(cosToTc, 6) << path;
    EXPECT_EQ(dscpToTc, 4) << path;
    chassis->stopAgent();
    mounted->cosToTcMapDelAll();
    mounted->dscpToTcMapDelAll();
  }
}

}  // namespace
}  // namespace Hardware::Sand
