/*
 * Checks how the fabric monitor sorts incoming reports into problems, causes that excuse problems,
 * and events it ignores. Most tests call the monitor's report methods directly, then look at the
 * time of the last cause or problem and at the history. Others go through the agent, which relays
 * counter and multicast changes to the monitor, or check the shutdown list and the upkeep of the
 * history. Reports mostly count only after the initial delay, so tests either call startMonitoring
 * first or check the quiet period on purpose.
 */
#include <cmath>
#include <map>

#include "monitor/MonitorTest.h"

namespace Hardware::Sand {
namespace {

using enum Fe600ShutdownState;
using enum SlotType;
using Testing::advance;
using testing::ElementsAre;
using testing::IsEmpty;
using Testing::Lines;

class MonitorReportsTest : public MonitorTest {
 protected:
  using Shutdowns = std::map<std::string, Fe600ShutdownState>;

  // An exact comparison works because the clock is simulated. Two reports at the same instant
  // cannot be told apart, so tests that expect "no cause" after a cause advance the time in
  // between.
  bool sawCauseJustNow() const { return monitor()->causeLastOccurred() == Zyl::now(); }
  bool sawProblemJustNow() const { return monitor()->problemLastOccurred() == Zyl::now(); }

  Shutdowns shutdowns() const {
    Shutdowns all;
    for (const auto& entry : status->shutdownFe600Iterator()) all.insert(entry);
    return all;
  }
};

TEST_F(MonitorReportsTest, EachChipReportHasItsKindAndText) {
  // The order matters: the checks below use kind >= cause to cover both cause kinds.
  enum Kind { ignored, problem, cause, causeEvenBeforeMonitoring };
  const struct {
    void (SandMonitorSm::*report)(const Zyl::String8&);
    Kind kind;
    Lines history;
  } cases[] = {
      {&SandMonitorSm::doOnFapWithRqpDiscards, problem, {"X 'Rqp discard'"}},
      {&SandMonitorSm::doOnFapWithEgqVscErrInterrupts, problem, {"X 'EGQ Vsc*Err interrupt'"}},
      {&SandMonitorSm::doOnFapWithFdrUnExpCellInterrupts, problem, {"X 'FDR UnExpCell interrupt'"}},
      {&SandMonitorSm::doOnFapWithIptCrcErrors, cause, {"X 'IPT crc error'"}},
      {&SandMonitorSm::doOnFapWithChipResets, cause, {"X 'chip reset'"}},
      {&SandMonitorSm::doOnFapWithMalResets, causeEvenBeforeMonitoring, {}},
      {&SandMonitorSm::doOnFapWithSerdesCrcErrors, ignored, {}},
      {&SandMonitorSm::doOnFe600WithSerdesCrcErrors, ignored, {}}};
  for (const auto& [report, kind, history] : cases) {
    SCOPED_TRACE(testing::PrintToString(history));
    // A restart puts the monitor back into its initial delay, so each case begins unmonitored and
    // in a good state.
    chassis->restartAgent();
    (*monitor().*report)("X");
    EXPECT_EQ(sawCauseJustNow(), kind == causeEvenBeforeMonitoring);
    EXPECT_THAT(takeHistory(), IsEmpty());

    // 300 is the default initial delay. The history is then emptied so that only the report's own
    // entry is compared.
    advance(300);
    takeHistory();
    (*monitor().*report)("X");
    EXPECT_EQ(sawCauseJustNow(), kind >= cause);
    EXPECT_EQ(state(), kind == problem ? "fabricHasProblem" : "fabricIsGood");
    EXPECT_EQ(takeHistory(), history);
  }
}

TEST_F(MonitorReportsTest, InsertedLinecardAndRemovedFabricCardAreCauses) {
  chassis->startAgent();
  const struct {
    void (SandMonitorSm::*report)(const Zyl::String8&, SlotType);
    SlotType type;
    bool isCause;
    Lines history;
  } cases[] = {{&SandMonitorSm::doCardInserted, slotTypeLinecard, true, {"X 'inserted'"}},
               {&SandMonitorSm::doCardInserted, slotTypeFabriccard, false, {"X 'inserted'"}},
               {&SandMonitorSm::doCardRemoved, slotTypeLinecard, false, {"X 'removed'"}},
               {&SandMonitorSm::doCardRemoved, slotTypeFabriccard, true, {"X 'removed'"}},
               {&SandMonitorSm::doCardInserted, SlotType(9), false, {}},
               {&SandMonitorSm::doCardRemoved, slotTypeUnknown, false, {}}};
  for (const auto& [report, type, isCause, history] : cases) {
    // Without this second, the cause of the previous case would still carry the current time and
    // pass for one of this case.
    advance(1);
    (*monitor().*report)("X", type);
    EXPECT_FALSE(sawCauseJustNow()) << "before monitoring " << Zyl::text(type);
    EXPECT_THAT(takeHistory(), IsEmpty());
  }

  advance(config->initialFabricMonitoringDelay());
  takeHistory();
  for (const auto& [report, type, isCause, history] : cases) {
    advance(1);
    (*monitor().*report)("X", type);
    EXPECT_EQ(sawCauseJustNow(), isCause) << Zyl::text(type);
    EXPECT_EQ(takeHistory(), history);
  }
}

TEST_F(MonitorReportsTest, CauseExcusesProblemsUntilItsWindowEnds) {
  startMonitoring();
  // With an endless window, a start value that looked like an old cause would excuse this problem.
  // No cause so far has to mean no excuse.
  config->ignoreFabricProblemsWindowIs(Zyl::endOfTime);
  reportProblem();
  EXPECT_TRUE(sawProblemJustNow()) << "there was no cause yet";

  config->ignoreFabricProblemsWindowIs(10);
  reportCause();
  takeHistory();
  // The window excludes its end: 9 seconds after the cause a problem is excused and leaves no
  // history, while at 10 it counts.
  advance(9);
  reportProblem();
  EXPECT_THAT(takeHistory(), IsEmpty());
  advance(1);
  reportProblem();
  EXPECT_TRUE(sawProblemJustNow());
}

TEST_F(MonitorReportsTest, FifoDiscardsAreACauseOnASecondChipInTheSlidingWindow) {
  startMonitoring();
  // The steps fall at 0, 8, 18, 19, 20, 31 and 32 seconds. A is the first chip, and every report
  // extends the window of 10, so B is a cause at 18 and 19 while A itself is not at 20. By 31 the
  // window has lapsed after 11 quiet seconds, so B becomes the first chip and A at 32 the second.
  // The different FIFO reports share this one window.
  const struct {
    double after;
    void (SandMonitorSm::*report)(const Zyl::String8&);
    const char* chip;
    bool isCause;
  } steps[] = {{0, &SandMonitorSm::doOnFe600RtpFifoDiscards, "A", false},
               {8, &SandMonitorSm::doOnFe600DcmFifoDiscards, "A", false},
               {10, &SandMonitorSm::doOnFe600DcqDclFifoDiscards, "B", true},
               {1, &SandMonitorSm::doOnFe600DcqDchFifoDiscards, "B", true},
               {1, &SandMonitorSm::doOnFe600RtpFifoDiscards, "A", false},
               {11, &SandMonitorSm::doOnFe600RtpFifoDiscards, "B", false},
               {1, &SandMonitorSm::doOnFe600DcmFifoDiscards, "A", true}};
  for (const auto& [after, report, chip, isCause] : steps) {
    advance(after);
    (*monitor().*report)(chip);
    EXPECT_EQ(sawCauseJustNow(), isCause) << "at " << Zyl::now();
  }
  EXPECT_THAT(takeHistory(), IsEmpty());
}

TEST_F(MonitorReportsTest, ShutdownListFollowsTheConfiguration) {
  // At the start, a configured shutdown without configuration goes, while an operational one stays
  // with or without it. A configured name without an entry gets one.
  status->shutdownFe600Is("stale", fe600ShutdownConfigured);
  status->shutdownFe600Is("failed", fe600ShutdownOperational);
  status->shutdownFe600Is("both", fe600ShutdownOperational);
  config->cliShutdownFe600Is("both", true);
  config->cliShutdownFe600Is("new", true);
  startMonitoring();
  EXPECT_EQ(shutdowns(), (Shutdowns{{"both", fe600ShutdownOperational},
                                    {"failed", fe600ShutdownOperational},
                                    {"new", fe600ShutdownConfigured}}));

  // Removing the configuration also ends an operational shutdown, and adding it turns an
  // operational one into a configured one.
  config->cliShutdownFe600Del("both");
  config->cliShutdownFe600Is("failed", true);
  EXPECT_EQ(shutdowns(),
            (Shutdowns{{"failed", fe600ShutdownConfigured}, {"new", fe600ShutdownConfigured}}));
  EXPECT_THAT(takeHistory(),
              ElementsAre("both restored to fabric", "failed withdrawn from fabric"));
  EXPECT_TRUE(sawCauseJustNow());
}

TEST_F(MonitorReportsTest, RemovedFabricCardTakesOnlyItsOwnOperationalShutdowns) {
  startMonitoring();
  // These must survive: a configured shutdown, a state outside the enum, a card whose name merely
  // begins with "Fabric1", and another card's shutdown.
  const Shutdowns kept = {{"Fabric1/1", fe600ShutdownConfigured},
                          {"Fabric1/2", Fe600ShutdownState(7)},
                          {"Fabric10/0", fe600ShutdownOperational},
                          {"Fabric2/0", fe600ShutdownOperational}};
  for (const auto& [name, shutdown] : kept) status->shutdownFe600Is(name, shutdown);
  status->shutdownFe600Is("Fabric1/0", fe600ShutdownOperational);
  status->shutdownFe600Is("Fe600-Fabric1", fe600ShutdownOperational);

  // An empty name must match nothing, and a line card must not take fabric entries even if the
  // name fits.
  monitor()->doCardRemoved("", slotTypeFabriccard);
  monitor()->doCardRemoved("Fabric2", slotTypeLinecard);
  monitor()->doCardRemoved("Fabric1", slotTypeFabriccard);
  EXPECT_EQ(shutdowns(), kept);
}

TEST_F(MonitorReportsTest, HistoryKeepsTheNewestEntriesInOrder) {
  status->maxEventsIs(3);
  for (const int age : {4, 3, 2, 1, 0}) status->eventIs(Zyl::now() - age, Zyl::text(age));
  chassis->startAgent();
  // Of the five entries, those aged 2, 1 and 0 remain, so the limit is applied to history that was
  // there before the start.
  EXPECT_EQ(status->eventCount(), 3);

  monitor()->logEvent("first", "a");
  // The text is cut at 49 characters: 47 from the name, then the space and the opening quote.
  monitor()->logEvent(std::string(47, 'x'), "cut");
  EXPECT_THAT(takeHistory(), ElementsAre("0", "first 'a'", std::string(47, 'x') + " '"));

  for (const char* name : {"a", "b", "c", "d", "e"}) monitor()->logEvent(name, "");
  EXPECT_THAT(takeHistory(), ElementsAre("c ''", "d ''", "e ''"));

  monitor()->logEvent("old", "");
  chassis->sysCliReqConfig()->clearPlatformGenIdInc(1);
  // The clearing is logged after the old entries go, so it is the one entry left.
  EXPECT_THAT(takeHistory(), ElementsAre("Cleared history"));
}

TEST_F(MonitorReportsTest, HistoryEntryReplacesNoOtherWhateverItsTime) {
  chassis->startAgent();
  // Entries are stored under a time, and all of these fall at the same instant. The monitor must
  // find a free key for each, also after a restart, when it has no memory of the keys in use.
  monitor()->logEvent("a", "");
  monitor()->logEvent("b", "");
  chassis->restartAgent();
  monitor()->logEvent("c", "");
  monitor()->doTriggerFabricReset();
  // NaN compares unequal even to itself, so as a key it could break the order. The completion
  // still has to come last.
  monitor()->allFabricResetComplete(NAN, AllFabricResetCompleteStatus::allFabricResetSuccess);
  EXPECT_THAT(takeHistory(), ElementsAre("a ''", "b ''", "c ''", "Fabric reset started",
                                         "Fabric reset completed"));
}

TEST_F(MonitorReportsTest, AgentRelaysRqpDiscardsUnderTheFapsName) {
  const auto counters = chassis->yelCountersStatus();
  chassis->buildAgent();
  // Had this key been looked at, it would add to the single exception expected below.
  counters->rqpDiscardsLastOccurredIs(3000, 1.0);  // Not looked at before the start.
  chassis->initAgent();
  advance(300);
  takeHistory();
  status->fapNameIs(FapId(6), "Linecard4/0");

  // The FAP number is in the low 16 bits, so 0x10006 is FAP 6 again. FAP 7 has no name and is
  // logged with an empty one. Keys 2048 and 2049 leave no history and one exception between them.
  for (const U32 key : {6, 7, 0x10006, 2048, 2049}) counters->rqpDiscardsLastOccurredIs(key, 1.0);
  // A new time on a known key is a new discard, hence the fourth entry.
  counters->rqpDiscardsLastOccurredIs(6, 2.0);
  // The entries of a pulled line card go, and that is no discard.
  for (const U32 key : {6, 7, 2049}) counters->rqpDiscardsLastOccurredDel(key);
  EXPECT_THAT(takeHistory(), ElementsAre("Linecard4/0 'Rqp discard'", " 'Rqp discard'",
                                         "Linecard4/0 'Rqp discard'", "Linecard4/0 'Rqp discard'"));
  EXPECT_THAT(Testing::takeEscapedExceptions(), ElementsAre(testing::HasSubstr("FapId::value")));

  // The counters outlive the monitor, so the relay has to cope with there being none.
  agent()->monitorSmDel();
  counters->rqpDiscardsLastOccurredIs(6, 2.0);
  EXPECT_THAT(takeHistory(), IsEmpty());
}

TEST_F(MonitorReportsTest, AgentRelaysMulticastProgrammingAsACause) {
  const auto multicast = chassis->sandMcastStatus();
  chassis->buildAgent();
  multicast->fabricMcastLastProgrammedTimeIs(1.0);  // There is no monitor yet.
  chassis->initAgent();

  // endOfTime is not a moment at which anything was programmed, so it must not count as a cause.
  multicast->fabricMcastLastProgrammedTimeIs(Zyl::endOfTime);
  EXPECT_FALSE(sawCauseJustNow());
  multicast->fabricMcastLastProgrammedTimeIs(2.0);
  // The cause carries the current time, not the 2.0 reported. It also counts during the initial
  // delay, which has not passed here.
  EXPECT_TRUE(sawCauseJustNow());
}

}  // namespace
}  // namespace Hardware::Sand
