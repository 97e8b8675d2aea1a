/*
 * Checks which devices the standby cleanup removes from the driver. At its start it goes through
 * the driver's listing and removes what no complete line card accounts for; later it removes the
 * devices recorded for a card that disappears. The slice configuration says which cards exist, and
 * the driver's device table shows the outcome. A card's chips enter the machine's record only once
 * its description is complete.
 */
#include "chassis/Card.gen.h"
#include "sanddma/StandbyCleanup.gen.h"
#include "support/ChassisTest.h"

namespace Hardware::Sand {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Testing::Lines;

class StandbyCleanup : public Testing::ChassisTest {
 protected:
  /// Configures a card whose chips the driver knows; its description is not complete yet.
  Zyl::Ptr<Cell::FruConfig> card(const char* name, const Lines& faps, const Lines& pandrels = {}) {
    const auto fru = Cell::fruConfigFactory(name);
    for (const auto& fap : faps) driver->deviceIs(fru->fapConfigIs(fap)->name(), true);
    for (const auto& chip : pandrels) driver->deviceIs(fru->pandrelConfigIs(chip)->name(), true);
    const auto cell = cellConfigFactory(name);
    cell->fruConfigIs(fru);
    // The cell is published last, so a machine that is already watching finds the description
    // attached.
    slice->cellConfigIs(cell);
    return fru;
  }

  Lines devices() const {
    Lines names;
    for (const auto& [name, up] : driver->deviceIterator()) names.push_back(name);
    return names;
  }

  const Zyl::Ptr<SliceConfig> slice = chassis->sysSliceConfig();
};

TEST_F(StandbyCleanup, EveryStartKeepsOnlyTheDevicesOfCompleteLineCards) {
  card("Linecard3", {"fap3a"}, {"pandrel3a", "pandrel3b"})->completeIs(true);
  card("Linecard4", {"fap4a"})->completeIs(true);
  card("Linecard5", {"fap5a"});
  card("linecard6", {"fap6a"})->completeIs(true);
  driver->deviceIs("stray", false);
  chassis->startAgent();
  // Where a card has Pandrel chips, those alone count, so fap3a goes. The device fap5a belongs to
  // an incomplete card, and linecard6 is not taken for a line card because of its lower-case name.
  EXPECT_THAT(devices(), ElementsAre("fap4a", "pandrel3a", "pandrel3b"));

  driver->deviceIs("stray", true);
  card("Linecard7", {})->completeIs(true);
  // A card completed while the agent runs does not repeat the sweep; the stray device waits for
  // the next start.
  EXPECT_TRUE(driver->deviceHas("stray"));
  chassis->restartAgent();
  EXPECT_FALSE(driver->deviceHas("stray"));
}

TEST_F(StandbyCleanup, SplitsTheListingOnRunsOfBlanksAndGoesOnAfterARefusal) {
  driver->deviceParamsTextIs("  unknown   stray ");
  driver->deviceIs("stray", true);
  driver->recordingIs(true);
  const Testing::TraceCapture trace("SandDma/0");
  // The sweep happens while the machine is being built, so the result need not be kept.
  sandDmaStandbyCleanupSmFactory(slice);
  EXPECT_THAT(driver->takeCalls(),
              ElementsAre("sandDmaListDeviceParams()", "sandDmaDevcleanup(unknown)",
                          "sandDmaDevcleanup(stray)"));
  EXPECT_THAT(trace.text(), HasSubstr("sandDmaDevcleanup(unknown) refused"));
}

TEST_F(StandbyCleanup, RemovesNothingWithoutASliceConfiguration) {
  driver->deviceIs("fap3a", true);
  sandDmaStandbyCleanupSmFactory(nullptr)->handleDevs();
  EXPECT_THAT(devices(), ElementsAre("fap3a"));
}

TEST_F(StandbyCleanup, ACardThatGoesTakesItsRecordedDevicesAlong) {
  const auto machine = sandDmaStandbyCleanupSmFactory(slice);
  const auto fru = card("Linecard3", {"fap3a", "fap3b"});
  fru->completeIs(true);
  // Withdrawing completeness does not empty the record, so both devices still go with the card.
  fru->completeIs(false);
  card("Linecard4", {"fap4a"});
  card("Fabric1", {"fe1a"})->completeIs(true);
  slice->cellConfigIs(cellConfigFactory("Linecard5"));  // It has no description at all.

  slice->cellConfigDelAll();
  // Linecard4 was never complete, so nothing was recorded for it, and Fabric1 is not a line card.
  EXPECT_THAT(devices(), ElementsAre("fap4a", "fe1a"));
  EXPECT_EQ(machine->cellDevCount() + machine->cellDevSmCount(), 0U);
}

TEST_F(StandbyCleanup, APulledCardsDevicesGoAtOnceOrWithTheNextAgent) {
  const auto pulled = chassis->insertLinecard(3, 1, 4, FapType::arad);
  chassis->insertLinecard(4, 1, 4, FapType::arad);
  chassis->insertLinecard(5, 1, 4, FapType::arad)->readyIs(false);
  chassis->startAgent();
  chassis->pullCard(3);
  pulled->readyIs(false);
  EXPECT_THAT(devices(), ElementsAre("Linecard4/0", "Linecard5/0"));

  chassis->stopAgent();
  chassis->pullCard(4);
  EXPECT_FALSE(driver->device("Linecard4/0") || driver->device("Linecard5/0"));
  chassis->startAgent();
  // Both devices were down, so that is not what decides. Linecard5/0 stays because its card is
  // still in the slice.
  EXPECT_THAT(devices(), ElementsAre("Linecard5/0"));
}

TEST_F(StandbyCleanup, ACardsRecordGrowsWithEachCompletionAndSurvivesItsReplacement) {
  const auto machine = sandDmaStandbyCleanupSmFactory(slice);
  const auto first = card("Linecard3", {"fap3a"});
  first->completeIs(true);
  first->completeIs(false);
  first->fapConfigIs("fap3b");
  first->completeIs(true);

  const auto second = card("Linecard3", {"fap3c"});
  // The replaced description is no longer watched, so completing it again must not record its new
  // chip.
  first->completeIs(false);
  first->fapConfigIs("unwatched");
  first->completeIs(true);
  second->completeIs(true);
  // The record belongs to the cell and not to one description, so it holds the chips of both.
  for (const char* fap : {"fap3a", "fap3b", "fap3c"}) EXPECT_TRUE(machine->devInCell(fap)) << fap;
  EXPECT_FALSE(machine->devInCell("unwatched"));
}

}  // namespace
}  // namespace Hardware::Sand
