/*
 * Checks when the DMA monitor asks the software fuse to power off a line card and when it
 * withdraws the request. Tests put error statistics, one per engine, into the CPU fabric status
 * and read back the names of the cards with a request. Several engines can share a slot, so a
 * request has to last until the last bad engine of that slot recovers, moves or goes. Statistics
 * added before the agent starts are judged at the start, while those added later wait for a
 * change.
 */
#include <cmath>

#include "agent/AgentSm.gen.h"
#include "entities/Power.gen.h"
#include "monitor/SandDmaMonitorSm.gen.h"
#include "support/ChassisTest.h"

namespace Hardware::Sand {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Testing::Lines;

// Has to match the default of numErrorsToPoweroff, which most tests leave alone.
constexpr U32 threshold = 5;

class DmaMonitorTest : public Testing::ChassisTest {
 protected:
  // Slot and count are set before the statistic joins the status, so the monitor sees it complete.
  // An engine name already in use replaces the old statistic.
  Zyl::Ptr<Yel::CpuFabricErrorStat> addEngine(const Zyl::Name& engine, U32 slot, U32 errors) {
    const auto stat = Yel::cpuFabricErrorStatFactory(engine);
    stat->slotIdIs(Fru::SlotId(slot));
    stat->numErrorsIs(errors);
    status->errorStatIs(stat);
    return stat;
  }

  Lines requests() const {
    Lines names;
    for (const auto& [name, _] : fuse->powerOffRequestedIterator()) names.push_back(name);
    return names;
  }

  const Zyl::Ptr<Yel::CpuFabricConfig> config = chassis->cpuFabricConfig();
  const Zyl::Ptr<Yel::CpuFabricStatus> status = chassis->cpuFabricStatus();
  const Zyl::Ptr<Power::SoftwareFuse> fuse = chassis->powerFuse();
};

TEST_F(DmaMonitorTest, CardIsPoweredOffFromItsFirstBadEngineToItsLast) {
  chassis->startAgent();
  const auto first = addEngine("a", 3, 0);
  const auto second = addEngine("b", 3, 0);

  first->numErrorsIs(threshold - 1);
  EXPECT_THAT(requests(), IsEmpty());
  first->numErrorsIs(threshold);
  EXPECT_EQ(fuse->powerOffRequested("Linecard3"), "dma stuck");

  // The request is removed by hand to show that a second engine going bad writes it again,
  // although the card already had a bad engine.
  fuse->powerOffRequestedDel("Linecard3");
  second->numErrorsIs(threshold);
  EXPECT_THAT(Testing::takeLog(), testing::SizeIs(2));
  // The second engine still has 5 errors, so the card keeps its request.
  first->clear();
  EXPECT_THAT(requests(), ElementsAre("Linecard3"));

  second->startTimeIs(Zyl::now() + 1);  // No longer sane.
  EXPECT_THAT(requests(), IsEmpty());
  // The monitor's own record of the slot must go along with the request.
  EXPECT_EQ(agent()->dmaMonitorSm()->slotToPoweroffCount(), 0);
}

TEST_F(DmaMonitorTest, NewStatisticWaitsForAChangeOfCountOrThreshold) {
  chassis->startAgent();
  addEngine("a", 3, threshold);
  addEngine("b", 4, 0);
  // Neither the arrival of a statistic already at the threshold nor a new keeping period causes a
  // judgement.
  config->errorsKeepingPeriodIs(60);
  EXPECT_THAT(requests(), IsEmpty());

  // A new threshold judges the statistics already present. With 0, even the engine without errors
  // is bad, since 0 reaches 0.
  config->numErrorsToPoweroffIs(0);
  EXPECT_THAT(requests(), ElementsAre("Linecard3", "Linecard4"));
  // Read as a signed number this would be negative and both cards would stay bad, so the
  // comparison must be unsigned.
  config->numErrorsToPoweroffIs(0x80000000);
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(DmaMonitorTest, LogGivesTheKeepingPeriodInWholeHours) {
  chassis->startAgent();
  const auto stat = addEngine("a", 3, threshold);
  // Seconds are divided by 3600 and cut off, so 5400 gives 1. Infinity is held at the largest int
  // and NaN becomes 0, as neither can be converted directly.
  const std::pair<double, std::string> cases[] = {
      {3599, "0"}, {5400, "1"}, {7200, "2"}, {INFINITY, "2147483647"}, {NAN, "0"}};
  for (const auto& [period, hours] : cases) {
    config->errorsKeepingPeriodIs(period);
    stat->numErrorsInc(1);
    // The text quotes the threshold of 5, not the count, which climbs from 6 to 10 here. Each
    // increase logs again.
    EXPECT_THAT(Testing::takeLog(),
                ElementsAre("SAND_POWER_OFF_AFTER_PERSISTENT_DMA_FAILURE: Powering off Linecard 3 "
                            "because of 5 DMA health check failures within " +
                            hours + " hours"));
  }
}

TEST_F(DmaMonitorTest, RemovedStatisticReleasesItsCardEvenInSlotZero) {
  addEngine("a", 0, threshold);
  addEngine("b", 0, threshold);
  chassis->startAgent();

  status->errorStatDel("a");
  // An engine that was never bad must leave the requests alone when it goes.
  addEngine("healthy", 3, 0);
  status->errorStatDel("healthy");
  EXPECT_THAT(requests(), ElementsAre("Linecard0"));
  status->errorStatDel("b");
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(DmaMonitorTest, StatisticReplacedInPlaceIsJudgedAfresh) {
  addEngine("a", 3, threshold);
  chassis->startAgent();

  // Unlike a new name, a replacement is judged at once, without a change of count or threshold.
  addEngine("a", 3, threshold + 1);
  EXPECT_THAT(requests(), ElementsAre("Linecard3"));
  addEngine("a", 3, 0);
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(DmaMonitorTest, EngineThatMovedReleasesItsOldSlotWhenNextJudged) {
  const auto stat = addEngine("a", 3, threshold);
  chassis->startAgent();

  stat->slotIdIs(Fru::SlotId(4));
  stat->numErrorsInc(1);
  EXPECT_THAT(requests(), ElementsAre("Linecard4"));
  // The engine recovers while naming slot 5, but the request is for slot 4. The monitor has to
  // remember the slot it recorded, not trust the one in the statistic.
  stat->slotIdIs(Fru::SlotId(5));
  stat->clear();
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(DmaMonitorTest, StatisticsThatGoInBulkReleaseTheirCards) {
  addEngine("a", 3, threshold);
  addEngine("b", 4, threshold);
  const auto kept = addEngine("c", 5, threshold);
  chassis->startAgent();
  const auto monitor = agent()->dmaMonitorSm();

  // With notifications off the monitor misses the deletion. The bulk notification must make it
  // compare its records with what is left.
  monitor->hasNotificationActiveIs(false);
  status->errorStatDel("a");
  monitor->hasNotificationActiveIs(true);
  status->errorStatNotifyAll();
  EXPECT_THAT(requests(), ElementsAre("Linecard4", "Linecard5"));

  const auto other = Yel::cpuFabricStatusFactory("other");
  other->errorStatIs(kept);
  // The new status holds only "c", so the card of "b" is released and slot 5 keeps its request.
  monitor->cpuFabricStatusIs(other);
  EXPECT_THAT(requests(), ElementsAre("Linecard5"));
}

TEST_F(DmaMonitorTest, StartKeepsOnlyTheRequestsOfBadCards) {
  addEngine("a", 0, threshold);
  addEngine("b", 3, threshold);
  // The long numbers are 3 modulo 2^32 and 2^64.
  for (const char* name : {"Fabric3", "Linecard", "Linecard3/1", "Linecard4", "Linecard4294967299",
                           "Linecard18446744073709551619", "Linecard-4294967293"}) {
    fuse->powerOffRequestedIs(name, "overheated");
  }
  chassis->startAgent();
  // Linecard3/1 stays because its slot is bad. The monitor adds the two plain names itself.
  EXPECT_THAT(requests(), ElementsAre("Linecard0", "Linecard3", "Linecard3/1"));

  chassis->stopAgent();
  EXPECT_THAT(requests(), testing::SizeIs(3));
}

TEST_F(DmaMonitorTest, SwitchingOffClearsOnlyCardsWithoutCoprocessors) {
  const std::vector stats = {addEngine("a", 3, 6), addEngine("b", 3, 7), addEngine("c", 4, 8),
                             addEngine("d", 5, 9), addEngine("e", 3, 1)};
  chassis->startAgent();
  chassis->sysStatus()->coprocessorSetIs("Linecard5");

  config->disableHealthMonitoringIs(true);
  EXPECT_THAT(requests(), IsEmpty());
  std::vector<U32> counts;
  for (const auto& stat : stats) counts.push_back(stat->numErrors());
  // Bad engines on cards 3 and 4 restart from 0. Engine "d" keeps 9 because its card has a
  // coprocessor, and "e" keeps 1 because it was below the threshold.
  EXPECT_THAT(counts, ElementsAre(0, 0, 0, 9, 1));

  config->disableHealthMonitoringIs(false);
  // The count of 9 survived, so switching on again brings the request straight back.
  EXPECT_THAT(requests(), ElementsAre("Linecard5"));
}

TEST_F(DmaMonitorTest, FixedSystemLeavesTheFuseAlone) {
  chassis->sysStatus()->fixedSystemIs(true);
  addEngine("a", 3, threshold);
  fuse->powerOffRequestedIs("Linecard4", "overheated");
  chassis->startAgent();
  // On a modular system the start would drop this request, as slot 4 has no bad engine, and add
  // one for slot 3.
  EXPECT_THAT(requests(), ElementsAre("Linecard4"));
}

TEST_F(DmaMonitorTest, MonitorWithoutConfigurationIsRefusedBeforeItTouchesTheFuse) {
  fuse->powerOffRequestedIs("Linecard4", "dma stuck");
  EXPECT_RAISES(dmaMonitorSmFactory(nullptr, status, fuse, nullptr), Zyl::RangeException,
                "null _cpuFabricConfig parameter");
  // Start-up would have removed this request, so its presence shows that the parameter check comes
  // first.
  EXPECT_THAT(requests(), ElementsAre("Linecard4"));
}

}  // namespace
}  // namespace Hardware::Sand
