// Without fabric cards a reset ends in its first pass, which lets these tests look at states alone.

#include <cmath>
#include <functional>
#include <tuple>

#include "chassis/Card.gen.h"
#include "monitor/MonitorTest.h"
#include "zyl/Generic.h"

namespace Hardware::Sand {
namespace {

using Testing::advance;
using testing::ElementsAre;
using testing::IsEmpty;

// A state is judged by its name and often by the time the clock is next set to act, since a wrong
// wake-up can hide behind a right state.
class MonitorStatesTest : public MonitorTest {
 protected:
  // The pass that ends the reset runs 0.1 s after the request, and the interval counts from there.
  // The history is emptied so that a test sees just what follows. A failed ASSERT leaves this
  // helper, not the calling test.
  void completeReset() {
    requestReset();
    advance(0.1);
    ASSERT_EQ(state(), "fabricResetCompleted");
    takeHistory();
  }

  void expectRestIn(const std::string& expected) {
    EXPECT_EQ(state(), expected);
    EXPECT_EQ(wakeUpTime(), Zyl::endOfTime);
  }
};

TEST_F(MonitorStatesTest, InitialDelayMovesOnlyTheStartOfMonitoring) {
  chassis->startAgent();
  advance(299);
  // A new delay counts from the moment it is set: after 299 s, 20 more seconds put the start at
  // 319 s.
  config->initialFabricMonitoringDelayIs(20);
  advance(19);
  EXPECT_EQ(state(), "initialNoMonitoring");
  advance(1);
  expectRestIn("fabricIsGood");
  EXPECT_EQ(status->monitoringStartTime(), Zyl::now());
  EXPECT_THAT(takeHistory(),
              ElementsAre("Monitoring started", "Configured fabric reset interval to 600 seconds"));

  monitor()->handleFabricResetClock();
  expectRestIn("fabricIsGood");
  reportProblem();
  // Once monitoring runs, the initial delay no longer matters: the wake-up stays 60 s after the
  // problem.
  config->initialFabricMonitoringDelayIs(1);
  EXPECT_EQ(wakeUpTime(), Zyl::now() + 60);
}

TEST_F(MonitorStatesTest, ProblemLeadsToOneDelayedReset) {
  startMonitoring();
  reportProblem();
  advance(59);
  // A second problem does not push the decision back; it still falls 60 s after the first.
  reportProblem();
  EXPECT_EQ(status->fabricResetGenId(), 0);
  advance(1);
  EXPECT_EQ(status->fabricResetGenId(), 1);
  EXPECT_EQ(status->fabricResetLastOccurred(), Zyl::now());
  reportProblem();
  // The reset that began at 60 s ends at 60.1 s, so its interval ends at 660.1 s. At 660 s the
  // state must still hold, and a second later it is over.
  advance(600);
  EXPECT_EQ(state(), "fabricResetCompleted");
  advance(1);
  expectRestIn("fabricIsGood");
  EXPECT_EQ(status->fabricResetGenIdCompleted(), 1);
  EXPECT_THAT(takeHistory(),
              ElementsAre("Fap 'Rqp discard'", "Fap 'Rqp discard'", "Fabric reset started",
                          "Fap 'Rqp discard'", "Fabric reset completed"));
}

TEST_F(MonitorStatesTest, OnlyACauseInsideTheWindowCallsTheResetOff) {
  startMonitoring();
  // A cause 9.5 s old at the decision calls the reset off, one exactly 10 s old no longer does.
  // The case that resets comes last, as the interval after a reset would change the start of the
  // other.
  for (const auto& [causeAge, outcome] :
       {std::pair(9.5, "fabricIsGood"), std::pair(10.0, "fabricResetStarted")}) {
    advance(100);
    reportProblem();
    // The decision falls 60 s after the problem, so for 9.5 the cause is reported at 50.5 s.
    advance(60 - causeAge);
    reportCause();
    advance(causeAge);
    EXPECT_EQ(state(), outcome);
  }
}

TEST_F(MonitorStatesTest, ProblemsAfterAResetNeverBringAnotherWithinTheInterval) {
  startMonitoring();
  completeReset();
  const double intervalEnd = Zyl::now() + 600;

  // A problem 29 s after the reset leaves the state alone; one at exactly 30 s counts.
  advance(29);
  reportProblem();
  EXPECT_EQ(state(), "fabricResetCompleted");
  advance(1);
  reportProblem();
  EXPECT_EQ(state(), "fabricResetCompletedPossibleProblem") << "the window ends after 30 s";
  // The cause comes at 85 s and the decision at 90 s, so the cause is 5 s old and the problem is
  // dropped. The clock goes back to waiting for the end of the interval.
  advance(55);
  reportCause();
  advance(6);
  EXPECT_EQ(state(), "fabricResetCompleted");
  EXPECT_EQ(wakeUpTime(), intervalEnd);

  advance(10);
  reportProblem();
  // The last cause is now far too old to excuse the problem, but inside the interval the decision
  // logs it instead of starting a reset. A further problem must not move the wake-up either.
  advance(61);
  reportProblem();
  EXPECT_EQ(state(), "fabricResetCompletedLoggedProblem");
  EXPECT_EQ(wakeUpTime(), intervalEnd);
  advance(600);
  expectRestIn("fabricIsGood");
  EXPECT_EQ(status->fabricResetGenId(), 1);
}

TEST_F(MonitorStatesTest, InfiniteIntervalDropsADecisionButLetsAResetEnd) {
  startMonitoring();
  reportProblem();
  // An infinite interval is how monitoring is switched off. It takes the pending decision with it,
  // so no wake-up may remain.
  config->minFabricResetIntervalIs(Zyl::endOfTime);
  expectRestIn("fabricMonitoringDisabled");
  EXPECT_EQ(status->monitoringStartTime(), 0.0);
  // The text cuts the fraction off instead of rounding: 90.9 is shown as 90.
  config->minFabricResetIntervalIs(90.9);
  expectRestIn("fabricIsGood");
  EXPECT_EQ(status->monitoringStartTime(), Zyl::now());
  EXPECT_THAT(takeHistory(), ElementsAre("Fap 'Rqp discard'", "Fabric monitoring disabled",
                                         "Configured fabric reset interval to 90 seconds",
                                         "Fabric monitoring enabled"));

  requestReset();
  // Switching off waits for the running reset: the history has it completed before monitoring is
  // disabled.
  config->minFabricResetIntervalIs(Zyl::endOfTime);
  advance(1);
  expectRestIn("fabricMonitoringDisabled");
  EXPECT_THAT(takeHistory(), ElementsAre("Fabric reset requested", "Fabric reset started",
                                         "Fabric reset completed", "Fabric monitoring disabled"));
}

TEST_F(MonitorStatesTest, AnyNewIntervalCountsFromTheEndOfTheLastReset) {
  startMonitoring();
  // Each interval is set 100 s after a reset. An interval of 50 s is then already over, so the
  // state is good at once, and NaN counts as 0. The huge value shows as 2147483647, the largest
  // signed 32-bit number, and the text is cut after 49 characters.
  const std::tuple<double, const char*, const char*> cases[] = {
      {50, "Configured fabric reset interval to 50 seconds", "fabricIsGood"},
      {1e12, "Configured fabric reset interval to 2147483647 se", "fabricResetCompleted"},
      {NAN, "Configured fabric reset interval to 0 seconds", "fabricIsGood"}};
  for (const auto& [interval, text, outcome] : cases) {
    config->minFabricResetIntervalIs(600);
    completeReset();
    advance(100);
    config->minFabricResetIntervalIs(interval);
    // Lets a wake-up that is already due act without moving the clock.
    advance(0);
    EXPECT_THAT(takeHistory(), ElementsAre(text));
    EXPECT_EQ(state(), outcome);
  }
}

TEST_F(MonitorStatesTest, WithoutAFabricNothingIsResetOrAudited) {
  status->haveFabricIs(false);
  // A generation not yet completed looks like an unfinished reset, which must not be carried on
  // without a fabric.
  status->fabricResetGenIdIs(7);
  startMonitoring();
  requestReset();
  chassis->sysCliReqConfig()->manualFabricAuditGenIdInc(1);
  expectRestIn("fabricNone");
  EXPECT_THAT(takeHistory(), IsEmpty());
  EXPECT_THAT(Testing::takeLog(), IsEmpty());

  status->haveFabricIs(true);
  expectRestIn("fabricIsGood");
  chassis->sysCliReqConfig()->manualFabricAuditGenIdInc(1);
  // The value is 1 and not 2: the request made without a fabric was dropped, not kept for later.
  EXPECT_EQ(status->fabricAuditGenId(), 1);
  EXPECT_EQ(status->fabricAuditLastOccurred(), Zyl::now());
  EXPECT_THAT(takeHistory(), ElementsAre("Fabric audit requested"));
  EXPECT_THAT(Testing::takeLog(),
              ElementsAre("SAND_FABRIC_REQUEST_AUDIT: Request audit of switch fabric."));
}

TEST_F(MonitorStatesTest, DisabledMonitoringOutlastsTheFabricComingAndGoing) {
  status->haveFabricIs(false);
  config->minFabricResetIntervalIs(Zyl::endOfTime);
  startMonitoring();
  // While monitoring is disabled the fabric may come or go without effect; it decides the state
  // again once the interval is finite.
  for (const bool haveFabric : {true, false}) {
    status->haveFabricIs(haveFabric);
    expectRestIn("fabricMonitoringDisabled");
  }
  config->minFabricResetIntervalIs(600);
  expectRestIn("fabricNone");
}

TEST_F(MonitorStatesTest, LosingTheFabricEndsEveryWaitButARunningReset) {
  startMonitoring();
  reportProblem();
  status->haveFabricIs(false);
  expectRestIn("fabricNone");

  status->haveFabricIs(true);
  requestReset();
  // A running reset is left to its end, so that its generation is completed, and the machine goes
  // to fabricNone after that.
  status->haveFabricIs(false);
  EXPECT_EQ(state(), "fabricResetStarted");
  advance(1);
  expectRestIn("fabricNone");
  EXPECT_EQ(status->fabricResetGenIdCompleted(), 1);
}

TEST_F(MonitorStatesTest, DecisionThatFindsNoFabricStandsDown) {
  startMonitoring();
  for (const bool afterReset : {false, true}) {
    status->haveFabricIs(true);
    if (afterReset) completeReset();
    // Gets past the 30 s after a reset in which a problem would not count.
    advance(31);
    reportProblem();
    // With notifications off the monitor does not hear that the fabric has gone, so the decision
    // itself has to look. Otherwise the loss would already have ended the wait and no decision
    // would come up.
    monitor()->hasNotificationActiveIs(false);
    status->haveFabricIs(false);
    monitor()->hasNotificationActiveIs(true);
    advance(61);
    expectRestIn("fabricNone");
    EXPECT_THAT(takeHistory(), ElementsAre("Fap 'Rqp discard'"));
  }
}

/// A lone line card is its own fabric, and says so by writing that there is none.
TEST_F(MonitorStatesTest, AFabricThatGoesAndComesBackLeavesTheIntervalRunning) {
  const auto lone = Host::makeLinecard(3, 1, 1, FapType::arad);
  lone->fruConfig()->cellIsAloneIs(true);
  const auto loseFabric = [&] { status->haveFabricIs(false); };
  const auto regainFabric = [&] { status->haveFabricIs(true); };
  // Each lose() makes exactly one reset and must end in fabricNone by itself; each regain() brings
  // the fabric back.
  const struct {
    const char* when;
    std::function<void()> lose;
    std::function<void()> regain;
  } cases[] = {
      {"after a reset",
       [&] {
         completeReset();
         loseFabric();
       },
       regainFabric},
      {"with a possible problem",
       [&] {
         completeReset();
         advance(31);
         reportProblem();
         loseFabric();
       },
       regainFabric},
      {"with a logged problem",
       [&] {
         completeReset();
         advance(31);
         reportProblem();
         advance(60);
         loseFabric();
       },
       regainFabric},
      {"during a reset",
       [&] {
         requestReset();
         loseFabric();
         // The reset outlives the loss, so it needs its first pass before the state can become
         // fabricNone.
         advance(0.1);
       },
       regainFabric},
      {"to a lone line card",
       [&] {
         completeReset();
         chassis->insertCard(lone);
       },
       [&] { chassis->insertLinecard(4, 1, 1); }},
  };
  startMonitoring();
  for (const auto& [when, lose, regain] : cases) {
    SCOPED_TRACE(when);
    const U32 resets = status->fabricResetGenId() + 1;
    lose();
    expectRestIn("fabricNone");
    const double intervalEnd = monitor()->fabricResetLastCompleted() + 600;
    regain();
    // A problem that was pending or logged before the loss is forgotten, but not the interval,
    // which ran on from the end of the reset.
    EXPECT_EQ(state(), "fabricResetCompleted");
    EXPECT_EQ(wakeUpTime(), intervalEnd);

    advance(31);
    reportProblem();
    // Stops 1 s short of the interval's end, well past the 60 s after which the problem could have
    // led to a reset.
    advance(intervalEnd - Zyl::now() - 1);
    EXPECT_EQ(status->fabricResetGenId(), resets);
    advance(1);
    expectRestIn("fabricIsGood");
    takeHistory();
  }
}

/// The start of monitoring and the clock's action have their time; a call by name at another
/// time must not cut short what the clock waits for.
TEST_F(MonitorStatesTest, TheClockStepsDoNothingOutOfTurn) {
  chassis->startAgent();
  const Zyl::GenericIf machine = Zyl::toValue(monitor());
  const auto callOutOfTurn = [&](const char* expected) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(state(), expected);
    // The wake-up and the generation are compared as well as the state: a call could keep the
    // state and still move the timer or start a reset.
    const auto before = std::tuple(wakeUpTime(), status->fabricResetGenId());
    machine("doStartMonitoring");
    machine("handleFabricResetClock");
    EXPECT_EQ(state(), expected);
    EXPECT_EQ(std::tuple(wakeUpTime(), status->fabricResetGenId()), before);
  };
  callOutOfTurn("initialNoMonitoring");
  // The start comes exactly at 300 s, so the early call neither brought it forward nor used it up.
  advance(300);
  EXPECT_EQ(status->monitoringStartTime(), Zyl::now());
  EXPECT_THAT(takeHistory(), testing::Contains("Monitoring started"));

  requestReset();
  callOutOfTurn("fabricResetStarted");
  advance(0.1);
  callOutOfTurn("fabricResetCompleted");
  advance(31);
  reportProblem();
  callOutOfTurn("fabricResetCompletedPossibleProblem");
  advance(60);
  callOutOfTurn("fabricResetCompletedLoggedProblem");
  // Ends the interval, so that the next problem is one that may lead to a reset.
  advance(600);
  reportProblem();
  callOutOfTurn("fabricHasProblem");
  EXPECT_THAT(takeHistory(), testing::Not(testing::Contains("Monitoring started")));

  advance(60);
  EXPECT_EQ(state(), "fabricResetStarted") << "the clock itself still acts";
  EXPECT_EQ(status->fabricResetGenId(), 2);
}

TEST_F(MonitorStatesTest, EveryHandlerTracesItsEntry) {
  startMonitoring();
  // The order matters. The first action takes the fabric away and is traced with fabricIsGood, the
  // state on entry; the later entries that name a state then find fabricNone.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"handleHaveFabric() False fabricIsGood", [&] { status->haveFabricIs(false); }},
      {"handleMinFabricResetInterval() fabricNone", [&] { config->minFabricResetIntervalIs(500); }},
      {"handleFabricReset() fabricNone", [&] { requestReset(); }},
      {"handleFabricAudit() fabricNone",
       [&] { chassis->sysCliReqConfig()->manualFabricAuditGenIdInc(1); }},
      {"handleClearPlatform() fabricNone",
       [&] { chassis->sysCliReqConfig()->clearPlatformGenIdInc(1); }},
      {"handleCliFe600Shutdown() Fabric1/0 fabricNone",
       [&] { config->cliShutdownFe600Is("Fabric1/0", true); }},
      {"handleEvent() 2000", [&] { status->eventIs(2000, "x"); }},
      {"doOnFapWithMalResets() Fap fabricNone", [&] { monitor()->doOnFapWithMalResets("Fap"); }},
      {"doOnFe600RtpFifoDiscards() Fe fabricNone",
       [&] { monitor()->doOnFe600RtpFifoDiscards("Fe"); }},
      {"doOnFe600DcmFifoDiscards() Fe fabricNone",
       [&] { monitor()->doOnFe600DcmFifoDiscards("Fe"); }},
      {"doOnFe600DcqDclFifoDiscards() Fe fabricNone",
       [&] { monitor()->doOnFe600DcqDclFifoDiscards("Fe"); }},
      {"doOnFe600DcqDchFifoDiscards() Fe fabricNone",
       [&] { monitor()->doOnFe600DcqDchFifoDiscards("Fe"); }},
      {"doOnFapWithSerdesCrcErrors() Fap fabricNone",
       [&] { monitor()->doOnFapWithSerdesCrcErrors("Fap"); }},
      {"doOnFe600WithSerdesCrcErrors() Fe fabricNone",
       [&] { monitor()->doOnFe600WithSerdesCrcErrors("Fe"); }},
  };
  for (const auto& [entry, action] : cases) {
    // A new capture for each action keeps an earlier entry from passing for this one.
    const Testing::TraceCapture trace("SandMonitor/7");
    action();
    advance(0);
    EXPECT_THAT(trace.text(), testing::HasSubstr(std::string(": SandMonitorSm::") + entry + "\n"));
  }
}

TEST_F(MonitorStatesTest, ManualResetBeforeMonitoringKeepsTheConfiguredInterval) {
  chassis->startAgent();
  requestReset();
  requestReset();
  // The reset ended at 0.1 s, so an interval of 600 s lasts until 600.1 s. The state still holding
  // at 600 s shows that the configured value applies before monitoring has started.
  advance(600);
  EXPECT_EQ(state(), "fabricResetCompleted");
  EXPECT_EQ(status->fabricResetGenId(), 1);
  EXPECT_THAT(
      takeHistory(),
      ElementsAre("Fabric reset requested", "Fabric reset started", "Fabric reset requested",
                  "Fabric reset in progress, so not starting another", "Fabric reset completed"));
  EXPECT_EQ(Testing::takeLog(),
            Testing::Lines(2, "SAND_REQUEST_RESET: Request reset of the switch fabric."));
}

TEST_F(MonitorStatesTest, StepsOfAResetDoNothingOutOfTurn) {
  status->haveFabricIs(false);
  startMonitoring();
  // Each step is tried where it does not belong: starting without a fabric, pushing along with no
  // reset running, and starting while one runs.
  monitor()->doTriggerFabricReset();
  expectRestIn("fabricNone");

  status->haveFabricIs(true);
  monitor()->doPushFabricResetAlong(Zyl::now());
  expectRestIn("fabricIsGood");

  monitor()->doTriggerFabricReset();
  monitor()->doTriggerFabricReset();
  EXPECT_EQ(status->fabricResetGenId(), 1);
  EXPECT_THAT(takeHistory(), ElementsAre("Fabric reset started"));
}

TEST_F(MonitorStatesTest, OnlyARunningResetCanBeEndedByName) {
  chassis->startAgent();
  const Zyl::GenericIf machine = Zyl::toValue(monitor());
  for (const char* outcome : {"allFabricResetSuccess", "allFabricResetTimedOut"}) {
    // Ending a reset that never ran must not leave the initial state; monitoring still has to
    // start at 300 s.
    machine("allFabricResetComplete", Zyl::now(), outcome);
  }
  EXPECT_EQ(state(), "initialNoMonitoring");
  advance(300);
  EXPECT_EQ(status->monitoringStartTime(), Zyl::now());
  EXPECT_THAT(takeHistory(),
              ElementsAre("Monitoring started", "Configured fabric reset interval to 600 seconds"));

  machine("allFabricResetComplete", Zyl::now(), "allFabricResetSuccess");
  expectRestIn("fabricIsGood");
  EXPECT_THAT(takeHistory(), IsEmpty());
}

TEST_F(MonitorStatesTest, UnfinishedResetIsCarriedOnEvenIfMonitoringIsToBeDisabled) {
  // Generation 12 against 11 completed marks a reset left unfinished, and a start 500 s ago is
  // past the 300 s timeout. The first pass, in the eleventh second of the new agent, therefore
  // ends it.
  status->fabricResetGenIdIs(12);
  status->fabricResetGenIdCompletedIs(11);
  status->fabricResetLastOccurredIs(Zyl::now() - 500);
  status->minFabricResetIntervalIs(Zyl::endOfTime);
  config->minFabricResetIntervalIs(Zyl::endOfTime);
  chassis->startAgent();
  advance(10);
  EXPECT_EQ(state(), "fabricResetStarted");
  advance(1);
  EXPECT_EQ(status->fabricResetGenIdCompleted(), 12);
  EXPECT_THAT(takeHistory(), ElementsAre("Monitoring started", "Fabric reset timed out",
                                         "Fabric monitoring disabled"));
}

TEST_F(MonitorStatesTest, WhatTakesThePlaceOfTheStartCatchesUpLikeAFreshStart) {
  // What the agent finds from an earlier run: a configured shutdown no longer configured, and a
  // reset that did not finish. A fresh start catches up with both, even with the interval
  // already infinite; so must an agent whose monitoring is disabled or reset before it starts.
  // Whether the dropped shutdown stays, the resets left unfinished, and the state.
  using Outcome = std::tuple<bool, U32, std::string>;
  const auto run = [&](double interval, const std::function<void()>& beforeTheStart) {
    status->shutdownFe600Is("dropped", Fe600ShutdownState::fe600ShutdownConfigured);
    // One ahead of the last completed generation, whatever earlier runs left, so each run begins
    // with one unfinished reset. Its start 500 s ago puts it past the timeout.
    status->fabricResetGenIdIs(status->fabricResetGenIdCompleted() + 1);
    status->fabricResetLastOccurredIs(Zyl::now() - 500);
    config->minFabricResetIntervalIs(interval);
    chassis->restartAgent();
    beforeTheStart();
    advance(config->initialFabricMonitoringDelay() + 1);
    return Outcome{status->shutdownFe600Has("dropped"),
                   status->fabricResetGenId() - status->fabricResetGenIdCompleted(), state()};
  };
  const struct {
    double interval;
    std::function<void()> beforeTheStart;
    Outcome fresh;
  } cases[] = {
      {Zyl::endOfTime,
       [&] { config->minFabricResetIntervalIs(Zyl::endOfTime); },
       {false, 0, "fabricMonitoringDisabled"}},
      {600, [&] { requestReset(); }, {false, 0, "fabricResetCompleted"}},
  };
  for (const auto& [interval, beforeTheStart, outcome] : cases) {
    SCOPED_TRACE(std::get<2>(outcome));
    // The first run has its interval in place before the agent starts and confirms the expected
    // outcome. The second starts with 600 s and lets the event arrive before monitoring begins,
    // which must lead to the same result.
    EXPECT_EQ(run(interval, [] {}), outcome);
    EXPECT_EQ(run(600, beforeTheStart), outcome);
  }
}

}  // namespace
}  // namespace Hardware::Sand
