/*
 * Checks when the two hardware sync stages complete. Cards report a sync flag in the status
 * directories, and a stage waits for listed cards that have not set it; the normal stage also ends
 * 30 seconds after the last stage change. A card still unsynced by then holds the slow stage, and
 * is logged if it syncs while still listed.
 */
#include "chassis/Card.gen.h"
#include "switchover/Constants.gen.h"
#include "switchover/SwitchoverTest.h"

namespace Hardware::Sand {
namespace {

using Testing::advance;
using testing::ElementsAre;
using testing::IsEmpty;

const std::string normal = "HwSyncWaitNormal";
const std::string slow = "HwSyncWaitForSlowCards";

class HwSyncTest : public Testing::SwitchoverTest {
 protected:
  Zyl::Ptr<Cell::CellStatus> addCard(const std::string& name, bool synced = false) {
    const auto card = Cell::cellStatusFactory(name);
    // The flag is set before the card is listed, so the agent meets a synced card as such and sees
    // no change. A second card of the same name takes the first one's place.
    card->hwSsoShadowSyncCompleteIs(synced);
    const auto dir = name.starts_with("Fabric") ? chassis->feStatusDir() : chassis->fapStatusDir();
    dir->entityPtrIs(name, card);
    return card;
  }
};

TEST_F(HwSyncTest, CardsThatSyncInTimeCompleteOneStageAfterTheOther) {
  const auto linecard = addCard("Linecard3");
  chassis->startAgent();
  const auto fabric = addCard("Fabric1");
  begin(normal);

  linecard->hwSsoShadowSyncCompleteIs(true);
  EXPECT_FALSE(complete(normal));
  fabric->hwSsoShadowSyncCompleteIs(true);
  EXPECT_TRUE(complete(normal));
  // The slow stage needs its own beginning, even with no card left to wait for.
  EXPECT_FALSE(complete(slow));

  begin(slow);
  EXPECT_TRUE(complete(slow));
  EXPECT_THAT(Testing::takeLog(), IsEmpty());
}

TEST_F(HwSyncTest, ALateCardHoldsOnlyTheSlowStageAndIsLoggedOnce) {
  const auto late = addCard("Linecard3");
  const auto later = addCard("Fabric1");
  chassis->startAgent();
  begin(normal);
  advance(29.5);
  EXPECT_FALSE(complete(normal));
  advance(0.5);
  EXPECT_TRUE(complete(normal));

  // This card joins after the deadline, so it holds the slow stage but is not logged as late.
  const auto newcomer = addCard("Linecard4");
  begin(slow);
  advance(3600);
  EXPECT_THAT(Testing::takeLog(), IsEmpty());
  late->hwSsoShadowSyncCompleteIs(true);
  EXPECT_THAT(Testing::takeLog(),
              ElementsAre("REDUNDANCY_SYNC_SLOW: During SSO switchover, Linecard3 took longer than "
                          "expected to sync its hardware shadow."));

  // Out of its directory, the card neither holds the stage nor is logged when it syncs; Linecard4
  // alone still holds it.
  chassis->feStatusDir()->entityPtrDel("Fabric1");
  later->hwSsoShadowSyncCompleteIs(true);
  EXPECT_FALSE(complete(slow));
  newcomer->hwSsoShadowSyncCompleteIs(true);
  EXPECT_TRUE(complete(slow));
  EXPECT_THAT(Testing::takeLog(), IsEmpty());
}

TEST_F(HwSyncTest, EveryStageChangeMovesTheDeadline) {
  addCard("Linecard3");
  chassis->startAgent();
  begin(normal);
  advance(20);
  // This restarts the 30 seconds at second 20, so the normal stage ends at second 50, although
  // another stage is current by then.
  begin("Unrelated");
  advance(29);
  EXPECT_FALSE(complete(normal));
  advance(1);
  EXPECT_TRUE(complete(normal));
}

TEST_F(HwSyncTest, ASlowStageAlreadyBegunEndsAfterTheTimerCompletesTheNormalOne) {
  addCard("Linecard3", /*synced=*/true);
  chassis->startAgent();
  begin(normal);
  begin(slow);
  // The card was synced beforehand and brings no change that would complete the stage, so it waits
  // for the timer.
  advance(29);
  EXPECT_FALSE(complete(normal));
  advance(1);
  EXPECT_TRUE(complete(normal));
  EXPECT_TRUE(complete(slow));
}

TEST_F(HwSyncTest, TheTimerLeavesASlowStageThatHasNotBegun) {
  chassis->startAgent();
  begin(normal);
  advance(3600);
  EXPECT_TRUE(complete(normal));
  EXPECT_FALSE(complete(slow));
}

TEST_F(HwSyncTest, ACardStopsHoldingAStageWhenItIsReplacedOrGone) {
  const auto replaced = addCard("Linecard3");
  addCard("Fabric1");
  chassis->startAgent();
  begin(normal);

  // Changes to the replaced object no longer count, and a directory in the fabric card's place is
  // no card to wait for.
  const auto replacement = addCard("Linecard3");
  chassis->feStatusDir()->entityPtrIs("Fabric1", Zyl::dirFactory("no card"));
  replaced->hwSsoShadowSyncCompleteIs(true);
  EXPECT_FALSE(complete(normal));
  replacement->hwSsoShadowSyncCompleteIs(true);
  EXPECT_TRUE(complete(normal));

  addCard("Linecard4");
  begin(slow);
  EXPECT_FALSE(complete(slow));
  chassis->fapStatusDir()->entityPtrDel("Linecard4");
  EXPECT_TRUE(complete(slow));
}

TEST_F(HwSyncTest, ACardInASlotHoldsAStageUntilItIsPulled) {
  chassis->insertLinecard(3, 1, 4);
  chassis->startAgent();
  chassis->insertFabricCard(21);
  begin(normal);
  chassis->pullCard(3);
  EXPECT_FALSE(complete(normal));
  chassis->pullCard(21);
  EXPECT_TRUE(complete(normal));
}

TEST_F(HwSyncTest, AnAgentThatStartsMidwayTakesTheStagesUp) {
  addCard("Linecard3", /*synced=*/true);
  begin(normal);
  chassis->startAgent();
  // A starting agent evaluates the stage at once, without waiting for the timer.
  EXPECT_TRUE(complete(normal));

  // The synced card, which is met first, must not complete the stage for the other.
  const auto fabric = addCard("Fabric1");
  begin(slow);
  chassis->restartAgent();
  EXPECT_FALSE(complete(slow));
  fabric->hwSsoShadowSyncCompleteIs(true);
  EXPECT_TRUE(complete(slow));
}

TEST_F(HwSyncTest, NoStageCompletesOutsideAStatefulSwitchover) {
  using enum Redundancy::RedundancyMode;
  chassis->startAgent();
  // Each attempt lacks one condition: here the second argument is false, next the mode is active,
  // and last the protocol is coldStandby.
  redundancy->switchoverStageIs(normal, false);
  redundancy->modeIs(active);
  begin(normal);
  // The protocol must change before the mode; the other order would briefly make a stateful
  // switchover with the normal stage begun.
  redundancy->protocolIs(Redundancy::RedundancyProtocol::coldStandby);
  redundancy->modeIs(switchover);
  begin("DmaReady");
  addCard("Linecard3", /*synced=*/true);
  advance(3600);
  EXPECT_FALSE(complete(normal) || complete(slow) || complete("DmaReady"));
}

TEST(SsoConstantsTest, PrintAsNothingAndReadNoAttribute) {
  const auto read = Zyl::valueFromStrep<CorvaneSsoConstants>;
  // Left open, so that each use adds its own attributes and the closing brackets.
  const std::string opening = "Value('Hardware::Sand::CorvaneSsoConstants', ** {";
  EXPECT_EQ(Zyl::valueToStrep(read(opening + "})")), "");
  EXPECT_RAISES(read(opening + "'x': 1})"), Zyl::RangeException,
                "CorvaneSsoConstants has no such attribute: x");
}

}  // namespace
}  // namespace Hardware::Sand
