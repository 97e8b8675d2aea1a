/*
 * Checks that settings and link states reach the status entities the agent writes. The first group
 * brings links up on one line card, moves the simulated clock on and reads the bandwidth published
 * for the card's two cores. The second group changes CLI settings or the oldest FAP type and reads
 * the values derived from them, including input that arrives between building and initialising the
 * agent.
 */
#include "cells/CellsTest.h"
#include "chassis/ByName.h"
#include "entities/Qos.gen.h"
#include "entities/Tevo.gen.h"

namespace Hardware::Sand {
namespace {

class VoqBandwidth : public CellsTest {
 protected:
  void link(U32 port, U32 kbps, Interface::LinkStatus state = Interface::LinkStatus::up) {
    // Interface port 1 sits on chip port 100, so link(4) in a test means chip port 103.
    portOf(card, 99 + port)->speedIs(kbps);
    chassis->ethIntfStatusDir()->intfStatusIs(card->intfId(port))->linkStatusIs(state);
  }
  U16 bandwidth(U32 core) const { return status->fapVoqSchedBandwidth(SystemCoreId(core)); }
  double nextPass() const { return agent()->zylLinksUpMonitorClock().timeMin() - Zyl::now(); }

  // The odd ports are on core 0 and the even ones on core 1.
  const Card card = chassis->insertLinecard(3, 1, 6, FapType::jericho);
};

TEST_F(VoqBandwidth, ACoreGetsTheSumOfItsLinksAndNeverLessThanTen) {
  // Core 0 is due 40,000,000 + 2,500,000 kbps, which is 42.5 Gbps and is published as 42. Port 5
  // would add 100 but is down.
  link(1, 40'000'000);
  link(3, 2'500'000);
  link(5, 100'000'000, Interface::LinkStatus::down);
  // This is 0.1 Gbps, which leaves core 1 at the floor of 10.
  link(2, 100'000);
  chassis->ethIntfStatusDir()
      ->intfStatusIs(IntfId("Erp3/0"))
      ->linkStatusIs(Interface::LinkStatus::up);
  link(4, 100'000'000);
  // Chip port 103 carries link 4. Its core number now equals the maximum number of cores, so its
  // 100 Gbps count for no core and it is missing from the three links counted below.
  portOf(card, 103)->systemCoreIdIs(SystemCoreId(chassis->sysFruConfig()->maxCoresInSystem()));

  Testing::advance(299);
  EXPECT_EQ(status->fapVoqSchedBandwidthCount(), 0U);
  Testing::advance(1);
  EXPECT_EQ(bandwidth(0), 42);
  EXPECT_EQ(bandwidth(1), 10);
  EXPECT_EQ(status->fapVoqSchedBandwidthCount(), 2U);
  EXPECT_EQ(status->fapVoqSchedLinkUpCount(), 3U);
  EXPECT_EQ(status->fapVoqSchedLinkUp(card->intfId(2)), 1U);
  // The pass at 300 publishes new figures and the next is due 150 later. No link changes before
  // the pass at 450, after which the interval is 30.
  EXPECT_EQ(nextPass(), 150);
  Testing::advance(150);
  EXPECT_EQ(nextPass(), 30);

  link(1, 0, Interface::LinkStatus::down);
  link(3, 0, Interface::LinkStatus::down);
  Testing::advance(30 + 150);
  EXPECT_EQ(bandwidth(0), 10);
  EXPECT_EQ(status->fapVoqSchedLinkUpCount(), 1U);
  EXPECT_EQ(nextPass(), 150);

  chassis->pullCard(3);
  EXPECT_EQ(status->fapVoqSchedBandwidthCount(), 0U);
}

TEST_F(VoqBandwidth, APulledCardPassesOverCoresBeyondTheRangeThatItsFapsReport) {
  // The FAP now claims cores 2047 to 2086. SystemCoreId accepts 2047, as the entry written below
  // shows, so the exception comes from a later core.
  fapOf(card)->baseSystemCoreIdIs(2047);
  fapOf(card)->numCoresIs(40);
  EXPECT_RAISES(Host::byName(agent())("deleteFapVoqSchedBandwidth", machineOf(card)),
                Zyl::RangeException, "SystemCoreId::value");

  // An entry on the one accepted core shows that the pull still deletes what it can.
  status->fapVoqSchedBandwidthIs(SystemCoreId(2047), 10);
  const Testing::TraceCapture trace("Corvane/0");
  // Here the refusal must not escape: it leaves one trace, although many cores are out of range,
  // and the card's state machine still goes.
  chassis->pullCard(3);
  const std::string text = trace.text();
  const std::string refusal = "Linecard3/0 refused, failed check: baseSystemCoreId()";
  EXPECT_THAT(text, HasSubstr(refusal));
  EXPECT_EQ(text.find(refusal), text.rfind(refusal)) << "one trace for the FAP";
  EXPECT_EQ(agent()->cellSms(), 0U);
  EXPECT_EQ(status->fapVoqSchedBandwidthCount(), 0U);
  chassis->insertLinecard(3, 1, 1);
}

TEST_F(VoqBandwidth, TheMonitorRunsOnWhileTheLimitsAreAway) {
  const Zyl::GenericIf machine = Host::byName(agent());
  machine("sysFruConfigDel");
  link(1, 40'000'000);
  Testing::advance(300);
  EXPECT_EQ(bandwidth(0), 40);
  EXPECT_EQ(nextPass(), 150);

  machine("sysFruConfigIs", chassis->sysFruConfig());
  link(3, 10'000'000);
  Testing::advance(150);
  EXPECT_EQ(bandwidth(0), 50);
}

TEST_F(VoqBandwidth, TheFixedSchemeStopsTheMonitor) {
  chassis->sysCliConfig()->voqSchedulingSchemeIs(VoqSchedulingScheme::fixed);
  // Subtracting the current time must leave endOfTime unchanged, so this holds only while the
  // clock has no finite deadline.
  EXPECT_EQ(nextPass(), Zyl::endOfTime);
  chassis->restartAgent();
  EXPECT_EQ(nextPass(), Zyl::endOfTime);
  chassis->sysCliConfig()->voqSchedulingSchemeIs(VoqSchedulingScheme::linksUp);
  EXPECT_EQ(nextPass(), 30);
}

using ChipSettings = CellsTest;

TEST_F(ChipSettings, StaticClassesFollowTheOldestFap) {
  using enum Qos::ClassMapCpStaticType;
  const auto qos = chassis->qosHwStatus();
  const auto policy = qos->pmapType(Qos::MapType::controlPlane)
                          ->pmap({Qos::Direction::input, "copp-system-policy"});
  EXPECT_EQ(policy->cmapCount(), 25U);
  EXPECT_EQ(qos->coppStaticClass(bgp)->maxRate(), 40000U);
  EXPECT_EQ(qos->coppStaticClass(bgp)->minRate(), 1000U);
  status->oldestFapInSystemIs(FapType::unknown);
  EXPECT_FALSE(qos->coppStaticClassHas(timeSync));

  status->oldestFapInSystemIs(FapType::jericho);
  EXPECT_TRUE(qos->coppStaticClassHas(timeSync));
  // The added class is timeSync. The policy fetched at the start is read again, so the agent has
  // to update it in place.
  EXPECT_EQ(policy->cmapCount(), 26U);
}

TEST_F(ChipSettings, TheTailDropSetsTheHighThreshold) {
  const auto threshold = [&] { return chassis->tevoHwStatus()->defHighThreshold().value(); };
  // The setting counts tenths of a mebibyte, rounded down to bytes: 1 gives 1,048,576 / 10 =
  // 104,857. Multiplying by that rounded figure would make 50 come out as 5,242,850, so the
  // division must come last.
  for (const auto& [tailDrop, expected] :
       {std::pair{1U, 104'857U}, {50, 5'242'880}, {410, 42'991'616}, {10'240, 1U << 30}}) {
    chassis->sysCliConfig()->petraAVoqTailDropIs(tailDrop);
    EXPECT_EQ(threshold(), expected);
  }
  // 10,241 is the first value past the top. 40,961 would give 4,295,072,153 bytes, which wraps in
  // 32 bits to the plausible 104,857, so the range check has to see the full width.
  for (const U32 refused : {0U, 10'241U, 40'961U}) {
    chassis->sysCliConfig()->petraAVoqTailDropIs(refused);
    EXPECT_THAT(Testing::takeEscapedExceptions(), ElementsAre(HasSubstr("QueueLength::value")));
    EXPECT_EQ(threshold(), 1U << 30);
  }
}

TEST_F(ChipSettings, InputBeforeDoInitIsHarmlessAndSettingsApplyAtTheStart) {
  chassis->stopAgent();
  chassis->sysCliConfig()->aradNumEgressReplicationEnginesIs(255);
  chassis->buildAgent();
  agent()->schanAccelStatusIs(nullptr);
  status->oldestFapInSystemIs(FapType::jericho);
  chassis->sysCliConfig()->petraAVoqTailDropIs(100);
  chassis->sysCliReqConfig()->clearCountersRequestIs("all", true);
  // The tail drop of 100 has not been applied yet. After initAgent it gives 10,485,760.
  EXPECT_EQ(chassis->tevoHwStatus()->defHighThreshold().value(), 1U);

  agent()->schanAccelStatusIs(chassis->schanAccelStatus());
  chassis->initAgent();
  EXPECT_EQ(chassis->tevoHwStatus()->defHighThreshold().value(), 10'485'760U);
  EXPECT_EQ(status->aradNumEgressReplicationEngines(), 255);
  chassis->sysCliConfig()->aradNumEgressReplicationEnginesIs(2);
  EXPECT_EQ(status->aradNumEgressReplicationEngines(), 2);
}

}  // namespace
}  // namespace Hardware::Sand
