// What the cards and the agent report. A problem is a symptom of a bad fabric. A cause is an event
// that gives the same symptoms for a while, and so excuses the problems that follow it.

#include "monitor/Monitor.h"
#include "monitor/SandMonitorSm.gen.h"

namespace Hardware::Sand {

using enum FabricMonitoringState;

// Counts as a problem, so it can lead to a fabric reset unless a recent cause excuses it.
// AgentSm::handleRqpDiscards() passes the name it looked up for the FAP id.
void SandMonitorSm::doOnFapWithRqpDiscards(const Zyl::String8& fapName) {
  doOnFapSeeingProblems(fapName, "Rqp discard");
}

void SandMonitorSm::doOnFapWithEgqVscErrInterrupts(const Zyl::String8& fapName) {
  doOnFapSeeingProblems(fapName, "EGQ Vsc*Err interrupt");
}

void SandMonitorSm::doOnFapWithFdrUnExpCellInterrupts(const Zyl::String8& fapName) {
  doOnFapSeeingProblems(fapName, "FDR UnExpCell interrupt");
}

// Counts as a cause, unlike the interrupts above: it schedules nothing, and problems reported in
// the window after it are ignored.
void SandMonitorSm::doOnFapWithIptCrcErrors(const Zyl::String8& fapName) {
  doOnChipCausingProblems(fapName, "IPT crc error", /*loggingEnabled=*/true);
}

void SandMonitorSm::doOnFapWithChipResets(const Zyl::String8& fapName) {
  doOnChipCausingProblems(fapName, "chip reset", /*loggingEnabled=*/true);
}

void SandMonitorSm::doOnFapWithMalResets(const Zyl::String8& fapName) {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::doOnFapWithMalResets() {} {}", fapName,
            monitoringState());
  // Sets the cause directly, so it holds even in initialNoMonitoring and leaves no history entry;
  // doOnChipCausingProblems() would return early in that state.
  causeLastOccurredIs(Zyl::now());
}

void SandMonitorSm::doOnMcastGroupProgramming() {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::doOnMcastGroupProgramming() {}",
            monitoringState());
  // The window runs from the arrival of the report, not from the programming time that the agent's
  // relay read.
  causeLastOccurredIs(Zyl::now());
}

// The four kinds of FIFO discard differ only in their text. They share one window and one
// remembered element, so an rtp drop on one element and a dcm drop on another within the window
// together make a cause.
void SandMonitorSm::doOnFe600RtpFifoDiscards(const Zyl::String8& fe600Name) {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::doOnFe600RtpFifoDiscards() {} {}",
            fe600Name, monitoringState());
  doOnFeFifoDiscards(fe600Name, "rtp fifo drops");
}

void SandMonitorSm::doOnFe600DcmFifoDiscards(const Zyl::String8& fe600Name) {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::doOnFe600DcmFifoDiscards() {} {}",
            fe600Name, monitoringState());
  doOnFeFifoDiscards(fe600Name, "dcm fifo drops");
}

void SandMonitorSm::doOnFe600DcqDclFifoDiscards(const Zyl::String8& fe600Name) {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::doOnFe600DcqDclFifoDiscards() {} {}",
            fe600Name, monitoringState());
  doOnFeFifoDiscards(fe600Name, "dcl fifo drops");
}

void SandMonitorSm::doOnFe600DcqDchFifoDiscards(const Zyl::String8& fe600Name) {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::doOnFe600DcqDchFifoDiscards() {} {}",
            fe600Name, monitoringState());
  doOnFeFifoDiscards(fe600Name, "dch fifo drops");
}

// Serdes CRC errors count neither as a problem nor as a cause.
void SandMonitorSm::doOnFapWithSerdesCrcErrors(const Zyl::String8& fapName) {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::doOnFapWithSerdesCrcErrors() {} {}",
            fapName, monitoringState());
}

void SandMonitorSm::doOnFe600WithSerdesCrcErrors(const Zyl::String8& fe600Name) {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::doOnFe600WithSerdesCrcErrors() {} {}",
            fe600Name, monitoringState());
}

void SandMonitorSm::doCardInserted(const Zyl::String8& cellName, SlotType slotType) {
  ZYL_TRACE(sandMonitorTraceHandle(), 0, "{} inserted", cellName);
  switch (slotType) {
    // A new line card excuses the problems that follow it, whereas a new fabric card is only noted
    // in the history.
    case SlotType::slotTypeLinecard:
      doOnChipCausingProblems(cellName, "inserted", /*loggingEnabled=*/true);
      break;
    case SlotType::slotTypeFabriccard:
      doOnInterestingEvents(cellName, "inserted");
      break;
    default:
      ZYL_TRACE(sandMonitorTraceHandle(), 0, "Skipping {} of slot type {}", cellName, slotType);
  }
}

// The reverse of insertion: here it is the fabric card that counts as a cause, and the line card
// that is only noted.
void SandMonitorSm::doCardRemoved(const Zyl::String8& cellName, SlotType slotType) {
  ZYL_TRACE(sandMonitorTraceHandle(), 0, "{} removed", cellName);
  switch (slotType) {
    case SlotType::slotTypeLinecard:
      doOnInterestingEvents(cellName, "removed");
      break;
    case SlotType::slotTypeFabriccard:
      doOnChipCausingProblems(cellName, "removed", /*loggingEnabled=*/true);
      // Runs in every monitoring state, even in initialNoMonitoring, where the call before it
      // records no cause.
      forgetOperationalShutdowns(cellName);
      break;
    default:
      ZYL_TRACE(sandMonitorTraceHandle(), 0, "Skipping {} of slot type {}", cellName, slotType);
  }
}

void SandMonitorSm::doOnFapSeeingProblems(const Zyl::String8& fapName,
                                          const Zyl::String8& description) {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "{} SandMonitorSm::doOnFapSeeingProblems() {} {}", fapName,
            description, monitoringState());
  if (monitoringState() == initialNoMonitoring) return;
  const double now = Zyl::now();
  // An excused problem leaves no trace in the state: it is not put in the history, does not move
  // problemLastOccurred and schedules no decision.
  if (hasRecentCause(now)) {
    ZYL_TRACE(sandMonitorTraceHandle(), 7,
              "SandMonitorSm::doOnFapSeeingProblems(): saw a cause {}"
              " seconds ago, so ignoring problem",
              now - causeLastOccurred());
    return;
  }
  // Reached in every state but initialNoMonitoring, so a problem during a running reset is still
  // logged and timed, although scheduleDecision() then does nothing.
  logEvent(fapName, description);
  problemLastOccurredIs(now);
  scheduleDecision(now);
}

/// The decision waits, because the report of a cause may come later than that of its symptoms.
/// Further problems do not put it off.
void SandMonitorSm::scheduleDecision(double now) {
  // With a delay of 5, a problem at 100 sets the decision for 105. Another at 103 finds the state
  // already fabricHasProblem, matches neither branch and leaves 105 standing.
  const double decisionTime = now + config()->fabricResetDelayAfterProblem();
  if (monitoringState() == fabricIsGood) {
    ZYL_TRACE(sandMonitorTraceHandle(), 1,
              "SandMonitorSm::doOnFapSeeingProblems(), scheduling delayed fabric reset");
    enter(fabricHasProblem, decisionTime);
  } else if (monitoringState() == fabricResetCompleted) {
    // With a window of 10 and a reset completed at 200, a problem at 209 is taken as trailing and
    // schedules nothing, while one at 210 does. A reset that timed out sets the completion time
    // too.
    if (fabricResetLastCompleted() + config()->trailingProblemsWindow() > now) {
      // clang-format off
      ZYL_TRACE(sandMonitorTraceHandle(), 1,
                "SandMonitorSm::doOnFapSeeingProblems(), seeing possible trailing errors after a fabric reset");
      // clang-format on
    } else {
      enter(fabricResetCompletedPossibleProblem, decisionTime);
    }
  }
}

void SandMonitorSm::doOnChipCausingProblems(const Zyl::String8& chipName,
                                            const Zyl::String8& description, bool loggingEnabled) {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::doOnChipCausingProblems() {} {} {}",
            chipName, description, monitoringState());
  if (monitoringState() == initialNoMonitoring) return;
  // The flag governs the history entry only; the cause is stamped either way.
  if (loggingEnabled) logEvent(chipName, description);
  causeLastOccurredIs(Zyl::now());
}

// A time of 0.0 stands for no cause so far; without that test, a clock reading smaller than the
// window would make it look recent. With a window of 60, a cause at 100 excuses problems at 159
// but no longer at 160.
bool SandMonitorSm::hasRecentCause(double now) const {
  return causeLastOccurred() != 0.0 &&
         causeLastOccurred() + config()->ignoreFabricProblemsWindow() > now;
}

// For events worth a history entry that neither excuse problems nor count as one: the cause and
// problem times stay as they are.
void SandMonitorSm::doOnInterestingEvents(const Zyl::String8& name,
                                          const Zyl::String8& description) {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::doOnInterestingEvents() {} {} {}", name,
            description, monitoringState());
  if (monitoringState() != initialNoMonitoring) logEvent(name, description);
}

/// Discards on one fabric element excuse nothing; on several at about the same time they do. The
/// window slides with every report.
void SandMonitorSm::doOnFeFifoDiscards(const Zyl::String8& feName, const Zyl::String8& fifoName) {
  const double now = Zyl::now();
  // Must be taken before the new time is stored, or the quiet time would always be 0 and no new
  // window could open.
  const double quietTime = now - lastFeFifoDiscardsTime();
  lastFeFifoDiscardsTimeIs(now);
  if (quietTime > config()->feFifoDiscardsEventWindow()) {
    ZYL_TRACE(sandMonitorTraceHandle(), 2, "{} New feFifoDiscards window {}", feName, fifoName);
    // The element that opens the window stays the one compared against. With a window of 5, A at
    // 100 opens it and B at 104 is a cause. A at 108 is not, but it keeps the window open, so B at
    // 112 is a cause again.
    lastFeWithFifoDiscardsIs(feName);
  } else if (feName != lastFeWithFifoDiscards()) {
    doOnChipCausingProblems(feName, fifoName, /*loggingEnabled=*/false);
  }
}

}  // namespace Hardware::Sand
