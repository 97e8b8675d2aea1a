/*
 * Copies the driver's count of received sFlow samples into the hardware status when sampling is
 * enabled, and then once per period until a reading finds it disabled.
 */
#include "driver/Driver.h"
#include "sflow/Sampling.gen.h"
#include "sflow/Traces.h"

namespace Hardware::Sand {

void SandSflowTriggerCounter::handleInitialized() {
  ZYL_TRACE_ENTRY(sflowTraceHandle(), 8);
  initializedIs(true);
  handleEnabled();
}

/// Disabling leaves the clock armed: the closing reading counts the last samples.
void SandSflowTriggerCounter::handleEnabled() {
  ZYL_TRACE_ENTRY(sflowTraceHandle(), 8);
  if (sflowHwConfig() && sflowHwConfig()->enabled()) handleTime();
}

void SandSflowTriggerCounter::handleTime() {
  ZYL_TRACE_ENTRY(sflowTraceHandle(), 8);
  const auto config = sflowHwConfig();
  if (!config) return;
  sflowHwStatus()->hwSamplesIs(sandDmaRxSflowCount());
  // Each reading arms the next; endOfTime parks the clock.
  zylClock().timeMinIs(config->enabled() ? Zyl::now() + period() : Zyl::endOfTime);
}

}  // namespace Hardware::Sand
