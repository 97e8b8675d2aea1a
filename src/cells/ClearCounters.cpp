/*
 * Moves a clear request from the command line's collection into the cards' configuration and takes
 * it out again on completion. The agent does the first half, each card's machine the second, and
 * the command line's own entry is not touched here.
 */
#include "agent/AgentSm.gen.h"
#include "cells/CellSm.gen.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

// A request from the command line is copied to every line card present, and each copy is deleted
// when its card reports the counters cleared.
namespace Hardware::Sand {

void AgentSm::handleClearCountersRequest(const Zyl::String8& intfName) {
  if (!initialized() || !sysCliReqConfig()) return;
  // The handler also runs for a deleted request, which is only traced: copies already on the cards
  // stay until the cards complete them.
  const bool requested = sysCliReqConfig()->clearCountersRequestHas(intfName);
  ZYL_TRACE(corvaneTraceHandle(), 8, "AgentSm::handleClearCountersRequest() {}{}", intfName,
            requested ? "" : " delete ");
  if (requested) doClearCountersRequest(intfName);
}

void AgentSm::doClearCountersRequest(const Zyl::String8& intfName) {
  for (const auto& [_, cell] : cellSmIterator()) {
    if (cell->hasFaps()) cell->sandConfig()->clearCountersRequestIs(intfName, true);
  }
}

void CellSm::handleClearCountersComplete(const Zyl::String8& intfName) {
  ZYL_INVARIANT(initialized());
  if (!status()) return;
  const bool complete = status()->clearCountersComplete(intfName);
  ZYL_TRACE(corvaneTraceHandle(), 8, "{} CellSm::handleClearCountersComplete() {}{}", name(),
            intfName, complete ? "" : " delete");
  if (complete) sandConfig()->clearCountersRequestDel(intfName);
}

void CellSm::handleClearCountersComplete() {
  ZYL_INVARIANT(initialized());
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::handleClearCountersComplete(), completed {}",
            name(), status()->clearCountersCompleteCount());
  // Replays the completions now in the status. The deletions go to `sandConfig()`, so the
  // collection being walked is not altered here.
  for (const auto& [intfName, _] : status()->clearCountersCompleteIterator()) {
    handleClearCountersComplete(intfName);
  }
}

}  // namespace Hardware::Sand
