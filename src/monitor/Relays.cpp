// The fabric events that reach the agent itself instead of a card's machine.

#include "agent/AgentSm.gen.h"
#include "monitor/SandMonitorSm.gen.h"
#include "types/Traces.h"

namespace Hardware::Sand {

/// The counters file a FAP under a wider number, whose low 16 bits are its id. An entry that goes
/// (its line card was pulled) counted no discard.
void AgentSm::handleRqpDiscardsEntry(U32 key) {
  if (!yelCountersStatus() || !yelCountersStatus()->rqpDiscardsLastOccurredHas(key)) return;
  handleRqpDiscards(static_cast<U16>(key));
}

void AgentSm::handleRqpDiscards(U16 id) {
  if (!initialized()) return;
  const FapId fapId(id);
  if (fapId.isNull() || !sysStatus()) return;
  const Zyl::String8 fapName = sysStatus()->fapName(fapId);
  ZYL_TRACE(corvaneTraceHandle(), 8, "AgentSm::handleRqpDiscards( {} ) - fapName:{}", fapId,
            fapName);
  if (const auto monitor = monitorSm()) monitor->doOnFapWithRqpDiscards(fapName);
}

void AgentSm::doOnMcastGroupProgramming() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 9);
  if (!sandMcastStatus()) return;
  const double programmed = sandMcastStatus()->fabricMcastLastProgrammedTime();
  if (programmed == Zyl::endOfTime) return;
  ZYL_TRACE(corvaneTraceHandle(), 3, "Noting fabric multicast programming as a cause at{}",
            programmed);
  if (const auto monitor = monitorSm()) monitor->doOnMcastGroupProgramming();
}

}  // namespace Hardware::Sand
