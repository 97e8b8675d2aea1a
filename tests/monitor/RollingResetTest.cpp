/*
 * Steps a fabric reset through its passes and checks which fabric cards have been asked after each
 * step. A card counts as asked once its config carries the generation found in the status, so most
 * results are read from a list of slots and from the history of texts. Cards are asked in slot
 * order, and with one card a pass, a card that has not acknowledged holds back those after it.
 */
#include "chassis/Card.gen.h"
#include "monitor/MonitorTest.h"

namespace Hardware::Sand {
namespace {

using Testing::advance;
using testing::Contains;
using testing::ElementsAre;

/// Five fabric cards with a line card among them. Passes run 0.1 s after the start of a reset and
/// every second from then on, so each `advance(1)` holds one.
class RollingResetTest : public MonitorTest {
 protected:
  RollingResetTest() {
    chassis->insertLinecard(3, 1, 1);
    for (const U32 slot : {1, 2, 21, 22, 23}) chassis->insertFabricCard(slot);
    startMonitoring();
  }

  Zyl::Ptr<Host::Card> card(U32 slot) const { return chassis->card(Fru::SlotId(slot)); }

  // Matches by equality with the current generation, so a card asked for an earlier reset drops
  // out when a new one begins. Pulled cards are missing too, since the walk covers what the
  // chassis holds now.
  std::vector<U32> askedSlots() const {
    std::vector<U32> slots;
    for (const auto& [slot, card] : chassis->cardIterator()) {
      if (card->sandConfig()->fabricResetGenId() == status->fabricResetGenId()) {
        slots.push_back(slot.value());
      }
    }
    return slots;
  }
};

TEST_F(RollingResetTest, EachPassAsksAtMostTheConfiguredNumberOfFabricCards) {
  // With five cards, 2 a pass gives 2, 4 and then 5 asked. A setting of 0 still asks one card a
  // pass, and 65535, the largest U16, asks the five in the first pass.
  const std::pair<U16, std::vector<std::size_t>> cases[] = {
      {2, {2, 4, 5}}, {0, {1, 2, 3, 4, 5}}, {65535, {5}}};
  for (const auto& [perPass, askedAfterPass] : cases) {
    SCOPED_TRACE(perPass);
    config->fabricResetsPerIterationIs(perPass);
    requestReset();
    for (const std::size_t asked : askedAfterPass) {
      advance(1);
      EXPECT_EQ(askedSlots().size(), asked);
    }
    // Slot 23 is asked in the last pass listed. With 2 a pass that is the third, 2.1 s after the
    // start, and three steps have brought the clock to 3 s, so it was 0.9 s ago.
    EXPECT_NEAR(card(23)->sandConfig()->fabricResetStartTime(), Zyl::now() - 0.9, 1e-6);
    EXPECT_EQ(state(), "fabricResetStarted");
    // The pass that asks the last card does not end the reset; the next one finds the
    // acknowledgements and completes it.
    advance(1);
    EXPECT_THAT(askedSlots(), ElementsAre(1, 2, 21, 22, 23));
    EXPECT_THAT(takeHistory(), Contains("Fabric reset completed"));
  }
}

TEST_F(RollingResetTest, SilentCardHoldsBackTheRestUntilTheTimeout) {
  card(2)->acknowledgesResetsIs(false);
  requestReset();
  const double start = Zyl::now();
  advance(299);
  // Exactly 300 s is still in time, so a pass run by hand for that moment must not end the reset.
  // The regular pass at 300.1 s does.
  monitor()->doPushFabricResetAlong(start + 300);
  EXPECT_EQ(state(), "fabricResetStarted");
  advance(2);
  EXPECT_THAT(takeHistory(), Contains("Fabric reset timed out"));
  EXPECT_THAT(askedSlots(), ElementsAre(1, 2));

  // The next reset owes nothing to this one.
  card(2)->acknowledgesResetsIs(true);
  requestReset();
  advance(6);
  EXPECT_THAT(takeHistory(), Contains("Fabric reset completed"));
}

TEST_F(RollingResetTest, PulledCardIsAwaitedUntilItsSuccessorAcknowledges) {
  // Without this the 1000 s wait below would run into the timeout.
  config->fabricResetTimeoutIs(Zyl::endOfTime);
  requestReset();
  advance(1);
  chassis->pullCard(1);
  advance(1000);
  EXPECT_THAT(askedSlots(), testing::IsEmpty());

  chassis->insertFabricCard(1);
  advance(6);
  EXPECT_THAT(takeHistory(),
              ElementsAre("Fabric reset requested", "Fabric reset started", "Fabric1 'removed'",
                          "Fabric1 'inserted'", "Fabric reset completed"));
}

TEST_F(RollingResetTest, CardThatAppearsDuringAResetIsAwaited) {
  requestReset();
  const auto late = chassis->insertFabricCard(24);
  late->acknowledgesResetsIs(false);
  advance(20);
  // The new card counts as asked and, being silent, keeps the passes from asking slot 1.
  EXPECT_THAT(askedSlots(), ElementsAre(24));
  late->acknowledgesResetsIs(true);
  advance(7);
  EXPECT_THAT(takeHistory(), Contains("Fabric reset completed"));
}

TEST_F(RollingResetTest, OneFabricElementMakesAFabricCard) {
  for (const char* chip : {"Fabric22/1", "Fabric22/2"}) card(22)->status()->feStatusDel(chip);
  card(23)->status()->feStatusDelAll();
  config->fabricResetsPerIterationIs(5);
  requestReset();
  advance(2);
  EXPECT_THAT(askedSlots(), ElementsAre(1, 2, 21, 22));
  EXPECT_THAT(takeHistory(), Contains("Fabric reset completed"));
}

/// A card's agent, like any reader of the status, starts on the generation and reads the time.
TEST_F(RollingResetTest, TheStartTimeIsWrittenBeforeTheGeneration) {
  // Both readers note the time they find at the moment the generation changes, so a generation
  // written first would show up as an old time.
  struct : Status::NotifieeConst {
    void onFabricResetGenId() override { seen.push_back(notifier()->fabricResetLastOccurred()); }
    std::vector<double> seen;
  } statusReader;
  struct : Cell::SandConfig::NotifieeConst {
    void onFabricResetGenId() override { seen.push_back(notifier()->fabricResetStartTime()); }
    std::vector<double> seen;
  } cardReader;
  statusReader.notifierIs(status);
  cardReader.notifierIs(card(21)->sandConfig());

  advance(50);
  requestReset();
  const double start = Zyl::now();
  advance(6);
  EXPECT_THAT(statusReader.seen, ElementsAre(start));
  ASSERT_EQ(cardReader.seen.size(), 1U);
  // Slot 21 is third in order and is asked in the pass 2.1 s after the start.
  EXPECT_NEAR(cardReader.seen[0], start + 2.1, 1e-6);
}

TEST_F(RollingResetTest, InducedHangEndsOnlyByTheTimeout) {
  monitor()->induceResetHangIs(true);
  requestReset();
  advance(301);
  EXPECT_THAT(askedSlots(), testing::SizeIs(5));
  EXPECT_THAT(takeHistory(), Contains("Fabric reset timed out"));
}

/// A start asks no card itself: the reset it finds unfinished goes on asking one card a pass, and
/// a card new to the system counts as asked.
TEST_F(RollingResetTest, RestartedAgentFinishesTheSameGeneration) {
  requestReset();
  advance(2);
  chassis->stopAgent();
  chassis->insertFabricCard(24);
  // Nor does a start that takes cards early and then aborts.
  chassis->buildAgent();
  for (const U32 slot : {21, 24}) chassis->handOverCard(slot);
  chassis->stopAgent();
  chassis->startAgent();
  EXPECT_THAT(askedSlots(), ElementsAre(1, 2, 24));
  // The first pass after a start comes between 10 and 11 s, so this step holds just that one.
  advance(11);
  const std::vector<std::vector<U32>> askedAfterPass = {
      {1, 2, 21, 24}, {1, 2, 21, 22, 24}, {1, 2, 21, 22, 23, 24}};
  for (const auto& asked : askedAfterPass) {
    EXPECT_EQ(askedSlots(), asked);
    advance(1);
  }
  EXPECT_EQ(status->fabricResetGenIdCompleted(), 1);
  EXPECT_EQ(card(23)->status()->fabricResetGenId(), 1);
  EXPECT_THAT(takeHistory(), Contains("Fabric reset completed"));
}

TEST_F(RollingResetTest, RestartedAgentAsksNoCardOfAResetThatTimedOut) {
  card(2)->acknowledgesResetsIs(false);
  requestReset();
  advance(302);
  takeHistory();
  chassis->restartAgent();
  advance(1000);
  // A timeout closes the generation as well, so the new agent finds nothing to carry on and slots
  // 21 to 23 stay unasked.
  EXPECT_THAT(askedSlots(), ElementsAre(1, 2));
  EXPECT_THAT(takeHistory(),
              ElementsAre("Monitoring started", "Configured fabric reset interval to 600 seconds"));
}

}  // namespace
}  // namespace Hardware::Sand
