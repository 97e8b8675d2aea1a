/*
 * Checks how a configured sample rate becomes the rates and the register value that the agent
 * publishes, and how the driver's count reaches the status. A test writes the rate, the enable
 * flag or the register override, then reads the outcome from the DMA configuration and the status
 * objects. A new rate shows at once, while polling needs samplesAfter() to move the clock.
 */
#include "agent/AgentSm.gen.h"
#include "entities/SandStatus.gen.h"
#include "sflow/Sampling.gen.h"
#include "support/ChassisTest.h"
#include "types/SandDma.gen.h"

namespace Hardware::Sand {
namespace {

using testing::ElementsAre;
using SampleRate = SandDmaConfig::SflowSampleRate;

class SamplingTest : public Testing::ChassisTest {
 protected:
  U32 registerValue() const { return chassis->sysStatus()->sflowHwSampleRateRegisterValue(); }

  /// What is published some seconds after the driver's count became `count`.
  U64 samplesAfter(double seconds, U64 count) {
    // The count is set before time moves, so a poll that falls due within the interval already
    // reads it.
    driver->rxSflowCountIs(count);
    Testing::advance(seconds);
    return status->hwSamples();
  }

  const Zyl::Ptr<Sflow::HwConfig> config = chassis->sflowHwConfig();
  const Zyl::Ptr<Sflow::HwStatus> status = chassis->sflowHwStatus();
};

TEST_F(SamplingTest, EachChipKindGetsARateThatItCanSampleAt) {
  struct Case {
    U32 request, petra, registerValue, arad;
  };
  // The petra column is the highest table rate not above the request. The arad column up to 32768
  // agrees with dividing 65535 by a rounded quotient: 1000 goes in 65 times with 535 over, more
  // than 65, so 66 is used and 65535 / 66 gives 992. From 32767 on the result stays at 32767.
  constexpr Case cases[] = {
      {1, 1, 4000, 1},
      {256, 1, 4000, 257},  // A remainder equal to the quotient does not round up.
      {1000, 1, 4000, 992},
      {7894, 1, 4000, 7281},
      {7895, 7895, 538000, 7281},
      {20000, 17181, 250000, 16383},
      {32767, 29995, 144000, 32767},
      {32768, 29995, 144000, 32767},
      {100000, 90329, 49000, 32767},
      {4294967295, 1092840, 4000, 32767},
  };
  chassis->startAgent();
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.request);
    config->sampleRateIs(expected.request);
    EXPECT_EQ(dmaConfig()->sflowSampleRatePetra(), SampleRate(expected.request, expected.petra));
    EXPECT_EQ(dmaConfig()->sflowSampleRateArad(), SampleRate(expected.request, expected.arad));
    EXPECT_EQ(registerValue(), expected.registerValue);
    EXPECT_EQ(status->sampleRate(), expected.request);
    // A mismatch found here lands in the journal, and the listener in Main.cpp fails the test for
    // it.
    agent()->sflowSm()->doVerify();
  }
}

/// Each rate of the table, asked for exactly and just below, gives its own row and the one before.
TEST_F(SamplingTest, EveryRowOfThePetraTableIsTakenFromItsRateUp) {
  constexpr std::pair<U32, U32> rows[] = {
      {1, 4000},       {7895, 538000},  {17181, 250000}, {20116, 214000}, {25026, 172000},
      {29995, 144000}, {35019, 123700}, {39909, 108000}, {42961, 100000}, {45661, 95000},
      {49968, 86000},  {55085, 78000},  {61044, 71500},  {64977, 66000},  {70905, 61500},
      {75675, 57500},  {80028, 54000},  {85609, 50000},  {90329, 49000},  {100729, 44000},
      {202136, 21500}, {300830, 14500}, {411585, 10500}, {491351, 9000},  {600479, 7250},
      {699158, 6275},  {800363, 5525},  {906322, 4525},  {999518, 4450},  {1092840, 4000}};
  chassis->startAgent();
  std::pair<U32, U32> previous = rows[0];
  for (const auto& row : rows) {
    SCOPED_TRACE(row.first);
    for (const auto& [request, expected] :
         {std::pair(row.first - 1, previous), std::pair(row.first, row)}) {
      // One below the first row is zero, which changes no rate and so has no result of its own to
      // check.
      if (request == 0) continue;
      config->sampleRateIs(request);
      EXPECT_EQ(dmaConfig()->sflowSampleRatePetra(), SampleRate(request, expected.first));
      EXPECT_EQ(registerValue(), expected.second);
    }
    previous = row;
  }
}

TEST_F(SamplingTest, ARequestOfZeroLeavesTheRatesAsTheyWere) {
  chassis->startAgent();
  EXPECT_TRUE(status->sflowSupported() && status->hardwareOutputInterface());
  EXPECT_EQ(status->minSampleRate(), 7895U);
  EXPECT_EQ(dmaConfig()->sflowSampleRateArad(), SampleRate());

  config->sampleRateIs(20000);
  config->sampleRateIs(0);
  EXPECT_EQ(agent()->sflowSm()->hwSampleRatePetra(), 17181U);
  EXPECT_EQ(dmaConfig()->sflowSampleRatePetra(), SampleRate(20000, 17181));
  EXPECT_EQ(dmaConfig()->sflowSampleRateArad(), SampleRate(20000, 16383));
  EXPECT_EQ(registerValue(), 250000U);
  EXPECT_EQ(status->sampleRate(), 20000U);
}

TEST_F(SamplingTest, TheRegisterOverrideHoldsFromItsChangeToTheNextRate) {
  config->sampleRateIs(20000);
  chassis->sysCliConfig()->wredSampleRateRegValIs(111);
  chassis->startAgent();
  // The override of 111 was set before the agent started and is not applied; the table's value for
  // 20000 is.
  EXPECT_EQ(registerValue(), 250000U);

  chassis->sysCliConfig()->wredSampleRateRegValIs(222);
  chassis->sysCliConfig()->wredSampleRateRegValIs(0);
  // The change to 222 is written at once, while the change to zero leaves it standing.
  EXPECT_EQ(registerValue(), 222U);

  config->sampleRateIs(100000);
  EXPECT_EQ(registerValue(), 49000U);
}

TEST_F(SamplingTest, VerificationNamesTheFirstRateThatDiffers) {
  config->sampleRateIs(20000);
  chassis->startAgent();
  // Both halves of the published pair now differ from 20000 and 16383, yet a single failure is
  // reported.
  dmaConfig()->sflowSampleRateAradIs(SampleRate(1, 1));
  agent()->sflowSm()->doVerify();
  EXPECT_THAT(Testing::takeVerificationFailures(),
              ElementsAre("setRate.hwSampleRate() == hwSampleRateArad()"));
}

TEST_F(SamplingTest, TheCountIsPolledWhileEnabledAndOnceMore) {
  chassis->startAgent();
  EXPECT_EQ(samplesAfter(5, 10), 0U);

  config->enabledIs(true);
  EXPECT_EQ(status->hwSamples(), 10U);
  // Enabling read the count at once. After 1.5 seconds nothing new is published; at 2 seconds the
  // next poll brings 20.
  EXPECT_EQ(samplesAfter(1.5, 20), 10U);
  EXPECT_EQ(samplesAfter(0.5, 20), 20U);

  // The poll already due still runs after disabling: it brings 30 two seconds later, and the count
  // of 40 is then not read.
  driver->rxSflowCountIs(30);
  config->enabledIs(false);
  EXPECT_EQ(status->hwSamples(), 20U);
  EXPECT_EQ(samplesAfter(2, 30), 30U);
  EXPECT_EQ(samplesAfter(60, 40), 30U);
}

TEST_F(SamplingTest, PollingBeginsAndEndsWithTheAgent) {
  config->enabledIs(true);
  driver->rxSflowCountIs(10);
  chassis->startAgent();
  EXPECT_EQ(status->hwSamples(), 10U);
  // The published count follows the driver's downwards too, from 10 to 3, so it is no running sum.
  EXPECT_EQ(samplesAfter(2, 3), 3U);

  chassis->stopAgent();
  EXPECT_EQ(samplesAfter(60, 4), 3U);
}

}  // namespace
}  // namespace Hardware::Sand
