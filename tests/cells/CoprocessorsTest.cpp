/*
 * Checks how the coprocessors that a card reports become entries of a system-wide aggregate, each
 * with an id, a mask of FAP ids and a generation id. The fixture builds its line card without
 * inserting it, so a test can spoil or hold back a coprocessor before the agent sees the card.
 * Once the card is in, a coprocessor that turns ready makes the agent rebuild the card's entries,
 * and the tests read the result back as text lines. Later tests cover refused rebuilds, a FAP id
 * beyond the mask and a change of aggregate under a running agent.
 */
#include "cells/CellsTest.h"
#include "chassis/ByName.h"
#include "entities/SchanAccel.gen.h"

namespace Hardware::Sand {
namespace {

class Coprocessors : public CellsTest {
 protected:
  /// "name id mask genId" for each entry.
  static Lines entries(const Zyl::Ptr<SchanAccel::CoprocessorStatus>& aggregate) {
    Lines lines;
    for (const auto& [name, entry] : aggregate->coprocessorIterator()) {
      lines.push_back(
          fmt::format("{} {} {:#x} {}", name, entry.id(), entry.fapmask().bits(), entry.genId()));
    }
    return lines;
  }
  Lines strells() const { return entries(chassis->strellStatus()); }

  static Zyl::Ptr<Cell::StrellStatus> strellOf(const Card& card, U32 id) {
    return card->copStatusDir()->strellStatus(Zyl::format("{}-Strell{}", card->name(), id));
  }
  // Takes the coprocessor out of ready and back, since the return to ready is what rebuilds the
  // card's entries.
  static void restart(const Zyl::Ptr<Cell::CoprocessorStatus>& coprocessor) {
    coprocessor->hwStateIs(Cell::HwState::initializing);
    coprocessor->hwStateIs(Cell::HwState::ready);
  }

  const Card card = Host::makeLinecard(4, 4, 1, FapType::arad);
};

// The masks follow the FAP ids: slot 4 starts at FAP 6 and has four FAPs here, so Strell0 covers 6
// and 7 (0xc0) and Strell1 covers 8 and 9 (0x300).
TEST_F(Coprocessors, EntriesAppearWhenAllAreReadyAndLeaveWithTheCard) {
  strellOf(card, 1)->hwStateIs(Cell::HwState::initializing);
  chassis->insertCard(card);
  EXPECT_THAT(strells(), IsEmpty());
  strellOf(card, 1)->hwStateIs(Cell::HwState::ready);
  EXPECT_THAT(strells(), ElementsAre("Linecard4-Strell0 4 0xc0 1", "Linecard4-Strell1 5 0x300 1"));
  EXPECT_EQ(status->coprocessorSet("Linecard4")->aggrCopStatusType(),
            AggrCoprocessorStatusType::strell);

  // Only Strell0 restarts, yet the new ham of Strell1 is picked up: a rebuild covers the whole
  // card and raises the generation id of just the entry that changed.
  strellOf(card, 1)->schanAccelHamIs(Fru::pciHamFactory("other"));
  restart(strellOf(card, 0));
  EXPECT_THAT(strells(), ElementsAre("Linecard4-Strell0 4 0xc0 1", "Linecard4-Strell1 5 0x300 2"));

  // Deleting the status leaves the entry in place until the next rebuild drops it.
  card->copStatusDir()->strellStatusDel("Linecard4-Strell1");
  EXPECT_THAT(strells(), ElementsAre("Linecard4-Strell0 4 0xc0 1", "Linecard4-Strell1 5 0x300 2"));
  restart(strellOf(card, 0));
  EXPECT_THAT(strells(), ElementsAre("Linecard4-Strell0 4 0xc0 1"));

  agent()->doUpdateSchanAccelHam("Linecard4-Strell0", nullptr, nullptr, chassis->strellStatus(),
                                 card->slotId());
  EXPECT_THAT(strells(), ElementsAre("Linecard4-Strell0 4 0x0 2"));

  card->readyIs(false);
  restart(strellOf(card, 0));
  EXPECT_THAT(strells(), IsEmpty());
  EXPECT_FALSE(status->coprocessorSetHas("Linecard4"));
}

TEST_F(Coprocessors, PandrelsTakeThePlaceOfStrells) {
  chassis->insertCard(card);
  strellOf(card, 0)->hwStateIs(Cell::HwState::failed);
  card->fruConfig()->pandrelConfigIs("Pandrel")->fapConfigIs(
      Cell::CoprocessorFapIndex(0), card->fruConfig()->fapConfig("Linecard4/2"));
  // The pandrel is filed first and set ready afterwards, so that its turn to ready does the
  // rebuild. Its one FAP is Linecard4/2, id 8, hence the mask 0x100.
  const auto pandrel = Cell::pandrelStatusFactory("Pandrel");
  pandrel->schanAccelHamIs(Fru::pciHamFactory("ham"));
  card->copStatusDir()->pandrelStatusIs(pandrel);
  pandrel->hwStateIs(Cell::HwState::ready);
  EXPECT_THAT(entries(chassis->pandrelStatus()), ElementsAre("Pandrel 4 0x100 1"));
  EXPECT_THAT(strells(), IsEmpty());

  const Testing::TraceCapture trace("PandrelStats");
  chassis->pullCard(4);
  EXPECT_THAT(trace.text(), HasSubstr("doMapPetraStatsBuf Linecard4/2 remap=True clear=True"));
  EXPECT_EQ(chassis->pandrelStatus()->coprocessorCount(), 0U);
}

TEST_F(Coprocessors, OneUnsoundCoprocessorRefusesTheRebuildButNotTheCard) {
  // The spoiled cards stay inserted, so each later call also shows that the earlier ones still
  // have no entries.
  const auto expectRefused = [&](const Card& spoiled) {
    chassis->insertCard(spoiled);
    EXPECT_EQ(stateOf(spoiled), SlotState::mapped);
    EXPECT_THAT(strells(), IsEmpty());
    EXPECT_EQ(status->coprocessorSetCount(), 0U);
  };
  strellOf(card, 1)->schanAccelHamIs(nullptr);
  expectRefused(card);

  const Card unconfigured = Host::makeLinecard(5, 4, 1, FapType::arad);
  unconfigured->fruConfig()->strellConfigDel("Linecard5-Strell1");
  expectRefused(unconfigured);

  const Card strayFap = Host::makeLinecard(6, 4, 1, FapType::arad);
  strayFap->fruConfig()
      ->strellConfig("Linecard6-Strell1")
      ->fapConfigIs(Cell::CoprocessorFapIndex(9), Cell::fapConfigFactory("nowhere"));
  expectRefused(strayFap);

  agent()->strellStatusIs(nullptr);
  expectRefused(Host::makeLinecard(7, 4, 1, FapType::arad));
}

TEST_F(Coprocessors, AFapBeyondTheMaskDoesNotLeaveTheAddHalfDone) {
  // Limits written in place take effect at the next start.
  chassis->sysFruConfig()->maxLinecardSlotIdIs(Fru::SlotId(13));
  chassis->sysFruConfig()->maxGSysportsPerSlotIs(32);
  chassis->restartAgent();
  const Card far = chassis->insertLinecard(13, 5, 1);  // FAP ids 60 to 64
  EXPECT_TRUE(status->portMapValid());
  EXPECT_EQ(status->macTableUpdater(), "Linecard13");
  EXPECT_EQ(strells().size(), 2U);

  chassis->restartAgent();
  ASSERT_TRUE(machineOf(far));
  EXPECT_RAISES(
      agent()->doUpdateCellSchanAccelHams(far->name(), far->copStatusDir(), far->slotId()),
      Zyl::RangeException, "FapId::value");
  chassis->pullCard(13);
  EXPECT_THAT(strells(), IsEmpty());
}

TEST_F(Coprocessors, ARepointedAggregateHoldsWhatAFreshAgentWritesThere) {
  chassis->insertCard(card);
  const auto mounted = chassis->strellStatus();
  // The setter is called by name, with an aggregate or with null.
  const auto repoint = [&](const Zyl::Ptr<SchanAccel::CoprocessorStatus>& aggregate) {
    Host::byName(agent())("strellStatusIs", aggregate);
  };
  for (const bool elsewhere : {true, false}) {
    SCOPED_TRACE(elsewhere ? "another aggregate" : "no aggregate");
    const auto other = elsewhere ? SchanAccel::coprocessorStatusFactory("other") : nullptr;
    repoint(other);
    if (other) {
      EXPECT_EQ(entries(other), strells());
    }

    // This change happens while the agent writes elsewhere or nowhere, so the mounted aggregate
    // can only catch up when it is handed back. The compared lines include the generation ids, so
    // a restart must not raise them either.
    strellOf(card, 1)->schanAccelHamIs(Fru::pciHamFactory(elsewhere ? "moved" : "away"));
    restart(strellOf(card, 1));
    repoint(mounted);
    const Lines lived = strells();
    chassis->restartAgent();
    EXPECT_EQ(strells(), lived);
  }
}

}  // namespace
}  // namespace Hardware::Sand
