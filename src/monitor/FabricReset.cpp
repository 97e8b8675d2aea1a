// A reset is a handshake with each fabric card's own agent: it is handed the reset's generation and
// reports it back when done. Only a few cards are asked at a time, so the rest carry the traffic.

#include "agent/AgentSm.gen.h"
#include "agent/LogCatalogue.h"
#include "cells/CellSm.gen.h"
#include "monitor/Monitor.h"
#include "monitor/SandMonitorSm.gen.h"

namespace Hardware::Sand {
namespace {

using enum AllFabricResetCompleteStatus;
using enum FabricMonitoringState;

constexpr double firstPassDelay = 0.1;
constexpr double passInterval = 1.0;

bool isFabricCard(const CellSm& cell) {
  return cell.status() && cell.status()->feStatusCount() > 0;
}

bool wasAsked(const CellSm& cell, U32 generation) {
  return cell.sandConfig()->fabricResetGenId() == generation;
}

bool hasAcknowledged(const CellSm& cell, U32 generation) {
  return cell.status() && cell.status()->fabricResetGenId() == generation;
}

}  // namespace

void SandMonitorSm::handleFabricReset() {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::handleFabricReset() {}",
            monitoringState());
  if (monitoringState() == fabricNone) {
    ZYL_TRACE(sandMonitorTraceHandle(), 1,
              "SandMonitorSm::handleFabricReset(): no fabric to reset, so not resetting");
    return;
  }
  Zyl::log(SAND_REQUEST_RESET, "the switch fabric");
  record(Zyl::now(), "Fabric reset requested");
  if (monitoringState() == fabricResetStarted) {
    ZYL_TRACE(
        sandMonitorTraceHandle(), 1,
        "SandMonitorSm::handleFabricReset(): fabric reset in progress, so not starting another");
    record(Zyl::now(), "Fabric reset in progress, so not starting another");
    return;
  }
  doTriggerFabricReset();
}

void SandMonitorSm::doTriggerFabricReset() {
  ZYL_TRACE(sandMonitorTraceHandle(), 1, "SandMonitorSm::doTriggerFabricReset()");
  if (monitoringState() == fabricNone || monitoringState() == fabricResetStarted) return;
  if (monitoringState() == initialNoMonitoring) {
    // This reset takes the place of the start of monitoring, which would have made the copy and
    // dropped the configured shutdowns that no longer hold.
    status()->minFabricResetIntervalIs(config()->minFabricResetInterval());
    handleCliFe600Shutdown();
  }
  const double now = Zyl::now();
  // The time goes first: an agent that finds the generation unfinished counts the timeout from it.
  status()->fabricResetLastOccurredIs(now);
  status()->fabricResetGenIdInc(1);
  record(now, "Fabric reset started");
  ZYL_TRACE(sandMonitorTraceHandle(), 0, "Starting reset of fabriccards");
  ZYL_TRACE(sandMonitorTraceHandle(), 1, "fabricResetLastOccurred {} fabricResetGenId {}", now,
            status()->fabricResetGenId());
  enterResetStarted(now);
}

void SandMonitorSm::enterResetStarted(double now) {
  enter(fabricResetStarted, now + firstPassDelay);
}

bool SandMonitorSm::isResetUnfinished() const {
  return status()->fabricResetGenId() != status()->fabricResetGenIdCompleted();
}

void SandMonitorSm::doPushFabricResetAlong(double timeNow) {
  ZYL_TRACE(sandMonitorTraceHandle(), 2, "SandMonitorSm::doPushFabricResetAlong()");
  if (monitoringState() != fabricResetStarted) return;
  if (timeNow - status()->fabricResetLastOccurred() > config()->fabricResetTimeout()) {
    allFabricResetComplete(timeNow, allFabricResetTimedOut);
  } else if (awaitsAcknowledgement() || awaitsAskedSlot() || askNextCards(timeNow) ||
             induceResetHang()) {
    armClock(Zyl::now() + passInterval);
  } else {
    allFabricResetComplete(timeNow, allFabricResetSuccess);
  }
}

/// Also waits for a card that appeared during the reset: it starts out as asked.
bool SandMonitorSm::awaitsAcknowledgement() const {
  const auto agent = agentSm();
  if (!agent) return false;
  const U32 generation = status()->fabricResetGenId();
  for (const auto& [_, cell] : agent->cellSmIterator()) {
    if (isFabricCard(*cell) && wasAsked(*cell, generation) && !hasAcknowledged(*cell, generation)) {
      ZYL_TRACE(sandMonitorTraceHandle(), 2, "Wait for {} with fabricResetGenId {} != {}",
                cell->name(), cell->status()->fabricResetGenId(), generation);
      return true;
    }
  }
  return false;
}

/// A card that was asked may lose its chips or its machine meanwhile. No other goes until it is
/// back.
bool SandMonitorSm::awaitsAskedSlot() const {
  const auto agent = agentSm();
  for (const auto& [slot, _] : slotsResetIterator()) {
    const auto cell = agent ? agent->cellSm(slot) : nullptr;
    if (!cell || !hasAcknowledged(*cell, status()->fabricResetGenId())) {
      ZYL_TRACE(sandMonitorTraceHandle(), 2, "Wait for fabric slot {} to be present", slot);
      return true;
    }
  }
  return false;
}

/// False when no card is left to ask. A limit of 0 still asks one.
bool SandMonitorSm::askNextCards(double timeNow) {
  const auto agent = agentSm();
  if (!agent) return false;
  const U32 generation = status()->fabricResetGenId();
  U32 asked = 0;
  for (const auto& [slot, cell] : agent->cellSmIterator()) {
    if (!isFabricCard(*cell) || wasAsked(*cell, generation)) continue;
    ZYL_TRACE(sandMonitorTraceHandle(), 2, "Updating {} with fabricResetGenId {}", cell->name(),
              generation);
    // The time goes first, because the card's own agent starts on the generation.
    cell->sandConfig()->fabricResetStartTimeIs(timeNow);
    cell->sandConfig()->fabricResetGenIdIs(generation);
    slotsResetIs(slot, true);
    if (++asked >= config()->fabricResetsPerIteration()) break;
  }
  return asked > 0;
}

/// A reset that timed out is finished all the same: the silent cards are not asked again.
void SandMonitorSm::allFabricResetComplete(double timeNow, AllFabricResetCompleteStatus outcome) {
  // Only a running reset can end; a call by name at another time would cut short whatever waits.
  if (monitoringState() != fabricResetStarted) return;
  if (outcome == allFabricResetTimedOut) {
    ZYL_TRACE(sandMonitorTraceHandle(), 0, "Gave up on reset of all fabriccards");
    record(timeNow, "Fabric reset timed out");
  } else {
    ZYL_TRACE(sandMonitorTraceHandle(), 0, "Completed reset of all fabriccards");
    record(timeNow, "Fabric reset completed");
  }
  slotsResetDelAll();
  status()->fabricResetGenIdCompletedIs(status()->fabricResetGenId());
  fabricResetLastCompletedIs(timeNow);
  if (standDownUnlessMonitorable()) return;
  enter(fabricResetCompleted, timeNow + status()->minFabricResetInterval());
}

}  // namespace Hardware::Sand
