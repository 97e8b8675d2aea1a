/*
 * Changes cards that are already in a chassis and checks what the agent derives from the whole
 * set: which line card is the MAC table updater, how many fabric cards are good, and which hashing
 * profile a slot gets. The updater is kept as a name in the system status and as a flag in each
 * card's config, and updater() compares the two at every call. The status outlives the agent, so
 * several tests stop it, change something, and expect the next start to repair what it finds.
 */
#include <cstdlib>

#include "cells/CellsTest.h"
#include "chassis/ByName.h"
#include "entities/SandLag.gen.h"

namespace Hardware::Sand {
namespace {

using enum FapType;

class CardChange : public CellsTest {
 protected:
  Card insert(U32 slot, FapType type = arad) { return chassis->insertLinecard(slot, 1, 1, type); }

  /// Checks that the cards' flags agree with the name.
  Zyl::String8 updater() const {
    for (const auto& [_, card] : chassis->cardIterator()) {
      // Holds in both directions: the named card must have the flag and no other card may. When
      // nobody is elected, all flags have to be off.
      EXPECT_EQ(card->sandConfig()->macTableUpdater(), card->name() == status->macTableUpdater())
          << card->name();
    }
    return status->macTableUpdater();
  }
};

TEST_F(CardChange, TheUpdaterStaysForAsLongAsItCan) {
  chassis->insertFabricCard(1);
  EXPECT_EQ(updater(), "");
  const Card first = insert(5);
  const Card second = insert(3);
  // The card in slot 5 came first and keeps the role, although slot 3 is lower. A restart does not
  // reopen the election either.
  EXPECT_EQ(updater(), "Linecard5");
  chassis->restartAgent();
  EXPECT_EQ(updater(), "Linecard5");

  first->status()->operatingModeIs(Cell::OperatingMode::maintenance);
  EXPECT_EQ(updater(), "Linecard3");
  // Linecard5 is still in maintenance, so with Linecard3 not ready no candidate is left.
  second->readyIs(false);
  EXPECT_EQ(updater(), "");
  first->status()->operatingModeIs(Cell::OperatingMode::normal);
  EXPECT_EQ(updater(), "Linecard5");
}

TEST_F(CardChange, AnAradCardIsPreferredAndDoesNotBarItsSuccessorsWhenItLeaves) {
  // `alone` is the updater while only slot 3 is filled, `withArad` the one after an arad card
  // joins in slot 4. With arad as the oldest type, a jericho in slot 3 gives way to slot 4, while
  // an arad there stays.
  const struct {
    FapType oldest, other;
    const char *alone, *withArad;
  } cases[] = {
      {petraA, petraA, "Linecard3", "Linecard4"},   {petraA, jericho, "Linecard3", "Linecard3"},
      {arad, jericho, "Linecard3", "Linecard4"},    {arad, arad, "Linecard3", "Linecard3"},
      {jericho, jericho, "Linecard3", "Linecard4"}, {petraB, petraB, "", ""},
  };
  for (const auto& [oldest, other, alone, withArad] : cases) {
    SCOPED_TRACE(Zyl::format("oldest {}, other {}", oldest, other));
    status->oldestFapInSystemIs(oldest);
    insert(3, other);
    EXPECT_EQ(updater(), alone);
    insert(4, arad);
    EXPECT_EQ(updater(), withArad);
    // The role has to fall back to the card in slot 3, which is still present and gave it up only
    // to a preferred one.
    chassis->pullCard(4);
    EXPECT_EQ(updater(), alone);
    chassis->pullCard(3);
    EXPECT_EQ(updater(), "");
  }
}

TEST_F(CardChange, ACardBeingTornDownIsNeverElected) {
  const Card leaving = insert(3);
  const Card staying = insert(4);
  // The card is still plugged in and ready, so only its teardown keeps it out of the election.
  machineOf(leaving)->doPrepareToDie();
  staying->readyIs(false);
  EXPECT_EQ(updater(), "");
}

TEST_F(CardChange, ACardCalledGoneByNameSitsOutThatElectionOnly) {
  const Card first = insert(3);
  const Card second = insert(4);
  // Passing false reports the card as gone. That excludes it from this election only, so it can
  // win again when Linecard4 drops out.
  Host::byName(agent())("handleMacTableUpdater", machineOf(first), false);
  EXPECT_EQ(updater(), "Linecard4");
  second->readyIs(false);
  EXPECT_EQ(updater(), "Linecard3");
}

TEST_F(CardChange, AnUpdaterPulledWhileNoAgentRanIsReplaced) {
  insert(3);
  insert(4);
  chassis->stopAgent();
  // The status still names Linecard3, and no agent was there to see it leave.
  chassis->pullCard(3);
  chassis->startAgent();
  EXPECT_EQ(updater(), "Linecard4");
}

TEST_F(CardChange, AnUpdaterThatLeavesAroundTheStartIsReplacedWhateverTheOrder) {
  enum class Pull { beforeTheBuild, afterAnEarlyCard, afterItsOwnHandOver, afterTheStart };
  for (const Pull pull : {Pull::beforeTheBuild, Pull::afterAnEarlyCard, Pull::afterItsOwnHandOver,
                          Pull::afterTheStart}) {
    SCOPED_TRACE(static_cast<int>(pull));
    insert(3);
    insert(4);
    ASSERT_EQ(updater(), "Linecard3");
    // The stopped agent leaves Linecard3 named in the status. The cases differ in whether that
    // card is pulled before the build, before it was ever handed over, after its own handover, or
    // after the start.
    chassis->stopAgent();
    if (pull == Pull::beforeTheBuild) chassis->pullCard(3);
    chassis->buildAgent();
    if (pull == Pull::afterItsOwnHandOver) chassis->handOverCard(3);
    chassis->handOverCard(4);
    // Started by name here, so that the pull on the next line comes after it; the other cases
    // start through initAgent below.
    if (pull == Pull::afterTheStart) Host::byName(agent())("doInit");
    if (pull != Pull::beforeTheBuild) chassis->pullCard(3);
    if (pull != Pull::afterTheStart) chassis->initAgent();
    Testing::advance(0);
    EXPECT_EQ(updater(), "Linecard4");
    // Empties the chassis, so that slot 3 wins the election again in the next pass.
    chassis->pullCard(4);
  }
}

TEST_F(CardChange, AnUpdaterWithAFreshConfigIsToldAgain) {
  const Card card = insert(3);
  chassis->stopAgent();
  // The status still names the card, but its flag is gone. The start has to write the flag again
  // even though the updater has not changed.
  card->sandConfig()->macTableUpdaterIs(false);
  chassis->startAgent();
  EXPECT_EQ(updater(), "Linecard3");
}

TEST_F(CardChange, GoodFabricCardsAreCountedButNeverAsNone) {
  // This entry has no description at all, and Fabric20 is described but never inserted. Only
  // Fabric20 shows up in the counts below, as the one UNKNOWN.
  chassis->sysSliceConfig()->cellConfigIs(cellConfigFactory("Undescribed"));
  const auto absent = cellConfigFactory("Fabric20");
  absent->fruConfigIs(Host::makeFabricCard(20)->fruConfig());
  chassis->sysSliceConfig()->cellConfigIs(absent);
  chassis->insertFabricCard(1);
  chassis->insertFabricCard(2);
  const Card third = chassis->insertFabricCard(13);
  EXPECT_TRUE(status->haveFabric());

  status->fabricAvailableIs(0);
  chassis->restartAgent();
  EXPECT_EQ(status->fabricAvailable(), 3U);
  const Testing::TraceCapture trace("Corvane/1");
  third->readyIs(false);
  EXPECT_THAT(trace.text(), HasSubstr("GOOD:2 BAD:1 UNKNOWN: 1"));
  chassis->pullCard(1);
  EXPECT_EQ(status->fabricAvailable(), 1U);
  chassis->pullCard(2);
  // No good card is left, yet the count stays at 1 instead of falling to 0.
  EXPECT_EQ(status->fabricAvailable(), 1U);

  absent->fruConfig()->fapConfigIs("stray");
  // A marker value: the stray FAP entry in a fabric card's description keeps the count from being
  // written, so 5 survives even though Fabric13 is good again.
  status->fabricAvailableIs(5);
  third->readyIs(true);
  EXPECT_EQ(status->fabricAvailable(), 5U);
}

TEST_F(CardChange, ALoneCardIsItsOwnFabricAndAlwaysTheUpdater) {
  status->fixedSystemIs(true);
  // The false pass has to come first, because nothing here clears the variable once it is set.
  for (const bool simulated : {false, true}) {
    if (simulated) setenv("SIMULATION_VMID", "", 1);
    const Card card = Host::makeLinecard(3, 1, 1, arad);
    card->fruConfig()->cellIsAloneIs(true);
    // The card is never made ready, but being alone it still counts as its own fabric and becomes
    // the updater.
    card->readyIs(false);
    chassis->insertCard(card);
    EXPECT_EQ(status->fabricAvailable(), 1U);
    EXPECT_EQ(status->haveFabric(), simulated);
    EXPECT_EQ(updater(), "Linecard3");
    EXPECT_TRUE(status->slotLagHashingHas(card->slotId()));

    // Cleared so that the pull shows whether the count is written again: in simulation it returns
    // to 1, otherwise it stays 0.
    status->fabricAvailableIs(0);
    chassis->pullCard(3);
    EXPECT_EQ(status->fabricAvailable(), simulated ? 1U : 0U);
    EXPECT_EQ(updater(), "");
  }
}

TEST_F(CardChange, GlobalHashingReachesTheLineCardsWithoutAProfileOfTheirOwn) {
  chassis->insertFabricCard(1);
  insert(3);
  insert(4);
  const auto own = lagHashingProfileFactory("own");
  own->lagHashSeedIs(4);
  chassis->sysCliConfig()->lagHashingProfilesIs(own);
  chassis->loadBalanceConfig()->slotConfigIs(Fru::SlotId(4), "own");

  // Changed after the cards went in, so the new seed has to reach slot 3 without a reinsertion,
  // pass over slot 4 with its own profile, and create nothing for the fabric card.
  chassis->sysCliConfig()->globalLagHashing()->lagHashSeedIs(9);
  EXPECT_FALSE(status->slotLagHashingHas(Fru::SlotId(1)));
  EXPECT_EQ(status->slotLagHashing(Fru::SlotId(3))->lagHashSeed(), 9);
  EXPECT_EQ(status->slotLagHashing(Fru::SlotId(4))->lagHashSeed(), 4);
}

}  // namespace
}  // namespace Hardware::Sand
