#include "monitor/Monitor.h"
#include "monitor/SandMonitorSm.gen.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

using enum FabricMonitoringState;

// A fabric left half reset does not wait for the configured start of monitoring.
constexpr double unfinishedResetDelay = 10.0;

/// The clock's action belongs to its wake-up time. Before then, a call by name would cut short
/// whatever the clock times.
bool isAhead(double wakeUpTime, double now) {
  return now < wakeUpTime && wakeUpTime != Zyl::endOfTime;
}

/// No automatic reset follows a reset within the interval, whatever became of the fabric meanwhile.
bool isIntervalRunning(double resetLastCompleted, double interval, double now) {
  return resetLastCompleted != 0.0 && resetLastCompleted + interval > now;
}

}  // namespace

void SandMonitorSm::handleInitialized() {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::handleInitialized()");
  ZYL_INVARIANT(monitoringState() == initialNoMonitoring);
  armClock(Zyl::now() +
           (isResetUnfinished() ? unfinishedResetDelay : config()->initialFabricMonitoringDelay()));
  initializedIs(true);
  ZYL_TRACE(sandMonitorTraceHandle(), 2, "SandMonitorSm::handleInitialized(): Num events: {}",
            status()->eventCount());
  handleEvent();
}

void SandMonitorSm::handleInitialFabricMonitoringDelay() {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::handleInitialFabricMonitoringDelay() {}",
            monitoringState());
  // In any other state the clock times something else.
  if (monitoringState() != initialNoMonitoring) return;
  armClock(Zyl::now() + config()->initialFabricMonitoringDelay());
}

void SandMonitorSm::handleFabricResetClock() {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::handleFabricResetClock() {}",
            monitoringState());
  ZYL_INVARIANT(initialized());
  const double now = Zyl::now();
  if (isAhead(zylFabricResetClock().timeMin(), now)) return;
  switch (monitoringState()) {
    case initialNoMonitoring:
      doStartMonitoring();
      break;
    case fabricHasProblem:
      decideOnReset(now);
      break;
    case fabricResetStarted:
      doPushFabricResetAlong(now);
      break;
    case fabricResetCompleted:
    case fabricResetCompletedLoggedProblem:
      restIn(fabricIsGood);
      break;
    case fabricResetCompletedPossibleProblem:
      decideOnProblemAfterReset(now);
      break;
    default:
      break;
  }
}

void SandMonitorSm::doStartMonitoring() {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::doStartMonitoring()");
  // Monitoring starts once, at the end of the initial delay. Later it would drop whatever the clock
  // times, a reset's interval too.
  const double now = Zyl::now();
  if (monitoringState() != initialNoMonitoring || isAhead(zylFabricResetClock().timeMin(), now)) {
    return;
  }
  startMonitoring(now);
}

/// The interval comes last: an unfinished reset is carried on even if monitoring is to be disabled.
void SandMonitorSm::startMonitoring(double now) {
  record(now, "Monitoring started");
  status()->monitoringStartTimeIs(now);
  restIn(status()->haveFabric() ? fabricIsGood : fabricNone);
  handleCliFe600Shutdown();
  if (monitoringState() == fabricIsGood && isResetUnfinished()) {
    ZYL_TRACE(sandMonitorTraceHandle(), 0, "SandMonitorSm continuing previous fabric reset");
    enterResetStarted(Zyl::now());
  }
  handleMinFabricResetInterval();
}

void SandMonitorSm::handleHaveFabric() {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::handleHaveFabric() {} {}",
            status()->haveFabric(), monitoringState());
  switch (monitoringState()) {
    case initialNoMonitoring:
    case fabricMonitoringDisabled:
    case fabricResetStarted:
      break;  // Each of these looks for the fabric when it ends.
    case fabricNone:
      if (status()->haveFabric() && !standDownUnlessMonitorable()) resumeMonitoring();
      break;
    default:
      if (!status()->haveFabric()) restIn(fabricNone);
  }
}

/// The state that held the interval went with the fabric; the interval itself goes on.
void SandMonitorSm::resumeMonitoring() {
  const double lastCompleted = fabricResetLastCompleted();
  const double interval = status()->minFabricResetInterval();
  if (isIntervalRunning(lastCompleted, interval, Zyl::now())) {
    enter(fabricResetCompleted, lastCompleted + interval);
  } else {
    restIn(fabricIsGood);
  }
}

void SandMonitorSm::decideOnReset(double now) {
  if (standDownUnlessMonitorable()) return;
  if (hasRecentCause(now)) {
    ZYL_TRACE(sandMonitorTraceHandle(), 7,
              "SandMonitorSm::shouldReset(): saw a cause {} seconds ago, so not resetting",
              now - causeLastOccurred());
    restIn(fabricIsGood);
  } else {
    restIn(fabricNeedsReset);
    doTriggerFabricReset();
  }
}

void SandMonitorSm::decideOnProblemAfterReset(double now) {
  if (standDownUnlessMonitorable()) return;
  const double intervalEnd = fabricResetLastCompleted() + config()->minFabricResetInterval();
  if (hasRecentCause(now)) {
    ZYL_TRACE(sandMonitorTraceHandle(), 7,
              "SandMonitorSm::shouldLog(): saw a cause {} seconds ago, so not logging",
              now - causeLastOccurred());
    enter(fabricResetCompleted, intervalEnd);
  } else {
    enter(fabricResetCompletedLoggedProblem, intervalEnd);
  }
}

void SandMonitorSm::handleMinFabricResetInterval() {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::handleMinFabricResetInterval() {}",
            monitoringState());
  status()->minFabricResetIntervalIs(config()->minFabricResetInterval());
  if (monitoringState() == fabricNone) {
    ZYL_TRACE(sandMonitorTraceHandle(), 1,
              "monitoringState is fabricNone_ =>"
              " change in minFabricResetInterval has no immediate effect");
  } else if (status()->minFabricResetInterval() == Zyl::endOfTime) {
    handleInfiniteInterval();
  } else {
    handleFiniteInterval();
  }
}

void SandMonitorSm::handleInfiniteInterval() {
  if (monitoringState() == initialNoMonitoring) {
    // A monitor that never starts would keep what the start catches up with: configured shutdowns
    // dropped while no agent ran, and a reset an earlier run left unfinished. The start ends in
    // the disabled state by itself.
    startMonitoring(Zyl::now());
  } else if (monitoringState() == fabricResetStarted) {
    ZYL_TRACE(sandMonitorTraceHandle(), 1,
              "SandMonitorSm will disable fabric monitoring when current fabric reset completes");
  } else {
    disableMonitoring();
  }
}

void SandMonitorSm::handleFiniteInterval() {
  const double interval = status()->minFabricResetInterval();
  record(Zyl::now(),
         Zyl::format("Configured fabric reset interval to {} seconds", wholeNumber(interval)));
  ZYL_TRACE(sandMonitorTraceHandle(), 1, "Configured fabric reset interval to {} seconds",
            interval);
  switch (monitoringState()) {
    case fabricMonitoringDisabled:
      enableMonitoring();
      break;
    case fabricResetCompleted:
      armClock(fabricResetLastCompleted() + interval);
      ZYL_TRACE(sandMonitorTraceHandle(), 1,
                "monitoringState is fabricResetCompleted_ =>"
                " fabricResetClock_->timeMin is set to {}",
                zylFabricResetClock().timeMin());
      break;
    case fabricResetStarted:
      ZYL_TRACE(sandMonitorTraceHandle(), 1,
                "monitoringState is fabricResetStarted_ =>"
                " change in minFabricResetInterval has no immediate effect");
      break;
    default:
      break;
  }
}

void SandMonitorSm::disableMonitoring() {
  ZYL_TRACE(sandMonitorTraceHandle(), 1, "SandMonitorSm turning off fabric monitoring");
  record(Zyl::now(), "Fabric monitoring disabled");
  status()->monitoringStartTimeIs(0.0);
  restIn(fabricMonitoringDisabled);
}

void SandMonitorSm::enableMonitoring() {
  restIn(status()->haveFabric() ? fabricIsGood : fabricNone);
  ZYL_TRACE(sandMonitorTraceHandle(), 1, "SandMonitorSm turning on fabric monitoring");
  const double now = Zyl::now();
  record(now, "Fabric monitoring enabled");
  status()->monitoringStartTimeIs(now);
}

/// Monitoring takes a finite interval and a fabric. Lacking either, the machine goes to rest in the
/// state that says so, and the answer is true.
bool SandMonitorSm::standDownUnlessMonitorable() {
  if (status()->minFabricResetInterval() == Zyl::endOfTime) {
    disableMonitoring();
    return true;
  }
  if (!status()->haveFabric()) {
    restIn(fabricNone);
    return true;
  }
  return false;
}

/// The one clock means something else in each state, so no state inherits a wake-up time.
void SandMonitorSm::enter(FabricMonitoringState state, double wakeUpTime) {
  monitoringStateIs(state);
  armClock(wakeUpTime);
}

void SandMonitorSm::restIn(FabricMonitoringState state) { enter(state, Zyl::endOfTime); }

/// A configured delay that is no number counts as none; the machine must not be left without its
/// wake-up.
void SandMonitorSm::armClock(double wakeUpTime) {
  zylFabricResetClock().timeMinIs(std::isnan(wakeUpTime) ? Zyl::now() : wakeUpTime);
}

}  // namespace Hardware::Sand
