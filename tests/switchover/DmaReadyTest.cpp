/*
 * Checks that the "DmaReady" stage completes once the driver lists the expected devices as up, or
 * after a bounded number of reads. Cards come from configuration directories or from slots, and
 * the counted driver calls and the trace lines show what the agent did. The retries all run within
 * begin(), so no test here advances the clock.
 */
#include "switchover/DmaReady.gen.h"
#include "switchover/SwitchoverTest.h"

namespace Hardware::Sand {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

class DmaReadyTest : public Testing::SwitchoverTest {
 protected:
  // A test that needs cards or a stage in place before the agent starts must stop or restart it.
  DmaReadyTest() { chassis->startAgent(); }

  /// Each card has a device of both kinds; its directory decides which is expected.
  void addCard(const std::string& directory, const std::string& fap, const std::string& pandrel) {
    const auto card = Cell::fruConfigFactory("card of " + fap);
    card->fapConfigIs(fap);
    card->pandrelConfigIs(pandrel);
    // The directory must already exist under this name, which is why "future" is created before
    // its card is added.
    Zyl::dynamicCast<Zyl::Dir>(fruConfig->entityPtr(directory))->entityPtrIs(card->name(), card);
  }

  /// How often the driver is asked when the stage begins.
  std::size_t readsOnBeginning(const std::string& stage) {
    // Recording stays on, and taking the calls empties the record, so a later count starts from
    // zero.
    driver->recordingIs(true);
    begin(stage);
    return driver->takeCalls().size();
  }

  const Zyl::Ptr<Zyl::Dir> fruConfig = chassis->fruConfigDir();
};

TEST_F(DmaReadyTest, OneReadIsEnoughWhenTheCardsDevicesAreUp) {
  addCard("petra", "petra0", "pandrel0");
  addCard("fap", "arad0", "pandrel1");
  fruConfig->entityPtrIs("future", Zyl::dirFactory("future"));
  addCard("future", "other0", "pandrel2");
  fruConfig->entityPtrIs("stray", Cell::fruConfigFactory("stray"));
  // Extra spaces yield no empty name. The first pandrel0 is ticked off, so the second is not
  // found; after arad0 nothing is left to expect, and "unread" is not looked at.
  driver->upDevicesTextIs("  extra   pandrel0 pandrel0 arad0 unread");

  EXPECT_EQ(readsOnBeginning("Unrelated"), 0U);
  const Testing::TraceCapture trace("CorvaneSso/0-2");
  EXPECT_EQ(readsOnBeginning("DmaReady"), 1U);
  EXPECT_TRUE(complete("DmaReady"));
  EXPECT_THAT(trace.text(),
              AllOf(HasSubstr("handleSwitchoverStage() expecting 2 devs:"),
                    HasSubstr("unknown directory future"), HasSubstr(" found pandrel0\n"),
                    HasSubstr(" did not find pandrel0"), Not(HasSubstr("upDev='unread'")),
                    Not(HasSubstr("upDev=''"))));
  EXPECT_EQ(readsOnBeginning("Another"), 0U);
}

TEST_F(DmaReadyTest, TheDevicesOfCardsInSlotsAreUpWithoutHelp) {
  chassis->insertLinecard(3, /*faps=*/2, 4, FapType::arad);
  chassis->insertLinecard(4, /*faps=*/2, 4, FapType::petraB);
  chassis->insertFabricCard(21);
  chassis->restartAgent();
  const Testing::TraceCapture trace("CorvaneSso/1");
  EXPECT_EQ(readsOnBeginning("DmaReady"), 1U);
  EXPECT_THAT(trace.text(), AllOf(HasSubstr(" expecting 3 devs:"),
                                  HasSubstr("(1 times), there are 0 devs left")));
}

TEST_F(DmaReadyTest, TheListingIsReadOnceWhenNoDeviceIsExpected) {
  const Testing::TraceCapture trace("CorvaneSso/1");
  // One read happens even with nothing to wait for.
  EXPECT_EQ(readsOnBeginning("DmaReady"), 1U);
  EXPECT_TRUE(complete("DmaReady"));
  EXPECT_THAT(trace.text(), AllOf(HasSubstr(" expecting 0 devs:"),
                                  HasSubstr("(1 times), there are 0 devs left")));
}

TEST_F(DmaReadyTest, ADeviceThatStaysDownIsGivenUpOn) {
  chassis->insertLinecard(3, /*faps=*/2, 4);
  chassis->insertLinecard(4, /*faps=*/1, 4);
  chassis->pullCard(4);
  driver->upDevicesTextIs("Linecard3/0 Linecard3/10 Linecard3/1\n");

  const Testing::TraceCapture trace("CorvaneSso/1");
  // One device is still missing after 200 reads, and the stage is completed regardless.
  EXPECT_EQ(readsOnBeginning("DmaReady"), 200U);
  EXPECT_TRUE(complete("DmaReady"));
  EXPECT_THAT(trace.text(), HasSubstr("(200 times), there are 1 devs left that aren't up"));
}

TEST_F(DmaReadyTest, AStageThatBeganWithoutAnAgentIsCompletedByTheNext) {
  chassis->stopAgent();
  begin("DmaReady");
  // Built by hand with a null last argument, this machine leaves the stage incomplete; the next
  // agent finds the stage begun and completes it.
  corvaneSwitchoverDmaReadySmFactory(redundancy, chassis->switchoverAgentConfig(), fruConfig,
                                     nullptr);
  EXPECT_FALSE(complete("DmaReady"));
  chassis->startAgent();
  EXPECT_TRUE(complete("DmaReady"));
}

}  // namespace
}  // namespace Hardware::Sand
