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
    agent()->sflowSm()->doVerify();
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
  EXPECT_EQ(registerValue(), 250000U);

  chassis->sysCliConfig()->wredSampleRateRegValIs(222);
  chassis->sysCliConfig()->wredSampleRateRegValIs(0);
  EXPECT_EQ(registerValue(), 222U);

  config->sampleRateIs(100000);
  EXPECT_EQ(registerValue(), 49000U);
}

TEST_F(SamplingTest, VerificationNamesTheFirstRateThatDiffers) {
  config->sampleRateIs(20000);
  chassis->startAgent();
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
  EXPECT_EQ(samplesAfter(1.5, 20), 10U);
  EXPECT_EQ(samplesAfter(0.5, 20), 20U);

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
  EXPECT_EQ(samplesAfter(2, 3), 3U);

  chassis->stopAgent();
  EXPECT_EQ(samplesAfter(60, 4), 3U);
}

}  // namespace
}  // namespace Hardware::Sand
