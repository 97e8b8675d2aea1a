/*
 * Turns the requested sFlow sample rate into one that each chip kind can run, and publishes the
 * results. SandSflowSm loads the Petra table once at start; after that handleSampleRate looks up
 * the Petra rate, computes the Arad rate and writes both to the driver's configuration. The Petra
 * register value goes to sandStatus, where handleWredSampleRateRegVal can replace it.
 */
#include "entities/SandStatus.gen.h"
#include "sflow/Sampling.gen.h"
#include "sflow/Traces.h"
#include "types/SandDma.gen.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

using SampleRate = SandDmaConfig::SflowSampleRate;

// The rate is both the lookup key and the hardware rate that is reported for Petra.
struct PetraRate {
  U32 rate;
  U32 registerValue;
};

// The first row only catches the requests below the advertised minimum.
constexpr PetraRate petraRates[] = {
    {1, 4000},       {7895, 538000},  {17181, 250000}, {20116, 214000}, {25026, 172000},
    {29995, 144000}, {35019, 123700}, {39909, 108000}, {42961, 100000}, {45661, 95000},
    {49968, 86000},  {55085, 78000},  {61044, 71500},  {64977, 66000},  {70905, 61500},
    {75675, 57500},  {80028, 54000},  {85609, 50000},  {90329, 49000},  {100729, 44000},
    {202136, 21500}, {300830, 14500}, {411585, 10500}, {491351, 9000},  {600479, 7250},
    {699158, 6275},  {800363, 5525},  {906322, 4525},  {999518, 4450},  {1092840, 4000}};

// This equals the rate in the table's second row. A request of 5000 falls to the first row and
// gets rate 1 with register value 4000.
constexpr U32 minSampleRate = 7895;

/// Arad samples a whole number of packets in each period. The request must not be 0.
U32 aradRateFor(U32 request) {
  constexpr U32 period = 65535;
  constexpr U32 maxRate = 32767;
  // The cap keeps the quotient below at 2 or more, so the last division cannot be by zero.
  if (request > maxRate) return maxRate;
  U32 samples = period / request;
  // The remainder is held against the quotient on purpose: this is not rounding to nearest.
  if (period % request > samples) ++samples;
  // A request of 1000 gives 65 samples with 535 left over, hence 66 samples and a rate of 992. A
  // request of 20000 gives 3 with 5535 left over, hence 4 and 16383.
  return period / samples;
}

}  // namespace

void SandSflowSm::handleInitialized() {
  ZYL_TRACE_ENTRY(sflowTraceHandle(), 8);
  // handleSampleRate does nothing until this is set, and it needs the table loaded below.
  initializedIs(true);
  for (const auto [rate, value] : petraRates) sampleRateToRegisterValueIs(rate, value);
  sflowHwStatus()->sflowSupportedIs(true);
  sflowHwStatus()->hardwareOutputInterfaceIs(true);
  sflowHwStatus()->minSampleRateIs(minSampleRate);
  handleSampleRate();
}

/// The largest rate of the table that is not above the request, or 0.
U32 SandSflowSm::petraRateFor(U32 request) const {
  U32 best = 0;
  for (const auto& [rate, _] : sampleRateToRegisterValueIterator()) {
    // Stopping here relies on the rates coming in ascending order. For 20000 the loop passes 17181
    // and stops at 20116.
    if (rate > request) break;
    best = rate;
  }
  return best;
}

void SandSflowSm::handleSampleRate() {
  if (!initialized() || !sflowHwConfig()) return;
  const U32 request = sflowHwConfig()->sampleRate();

  const U32 petraRate = petraRateFor(request);
  ZYL_TRACE(sflowTraceHandle(), 8,
            "Sand::Status::handleSampleRate: hwSampleRatePetra {} sampleRate {}", petraRate,
            request);
  // A request of 0 ends here with all published rates unchanged, which also keeps it from the
  // division in aradRateFor.
  if (petraRate == 0) return;
  hwSampleRatePetraIs(petraRate);
  sandStatus()->sflowHwSampleRateRegisterValueIs(sampleRateToRegisterValue(petraRate));
  sandDmaConfig()->sflowSampleRatePetraIs(SampleRate(request, petraRate));

  hwSampleRateAradIs(aradRateFor(request));
  ZYL_TRACE(sflowTraceHandle(), 8,
            "Sand::Status::handleSampleRate: hwSampleRateArad {} sampleRate {}", hwSampleRateArad(),
            request);
  sandDmaConfig()->sflowSampleRateAradIs(SampleRate(request, hwSampleRateArad()));

  sflowHwStatus()->sampleRateIs(request);
}

/// The override lasts until the next change of the sample rate.
void SandSflowSm::handleWredSampleRateRegVal() {
  if (!initialized() || !sysCliConfig()) return;
  const U32 value = sysCliConfig()->wredSampleRateRegVal();
  // Zero means no override, and the published value stays as it is.
  if (value == 0) return;
  ZYL_TRACE(sflowTraceHandle(), 8, "Sand::CliConfig::handleWredSampleRateRegVal: Value is {}",
            value);
  sandStatus()->sflowHwSampleRateRegisterValueIs(value);
}

void SandSflowSm::doVerify() {
  if (!sflowHwConfig()) return;
  // Both published pairs must agree with the rates held here and with the current request.
  Zyl::verificationPass([&] {
    SampleRate setRate = sandDmaConfig()->sflowSampleRatePetra();
    ZYL_VERIFY(setRate.hwSampleRate() == hwSampleRatePetra());
    ZYL_VERIFY(setRate.swSampleRate() == sflowHwConfig()->sampleRate());
    setRate = sandDmaConfig()->sflowSampleRateArad();
    ZYL_VERIFY(setRate.hwSampleRate() == hwSampleRateArad());
    ZYL_VERIFY(setRate.swSampleRate() == sflowHwConfig()->sampleRate());
  });
}

}  // namespace Hardware::Sand
