/*
 * Turns changes in a chip's error counters and reset state into calls on the fabric monitor. Each
 * handler traces the event and hands `report` the monitor method for that kind, with the chip's
 * name. `report` finds the monitor by way of the chip's card and the card's agent, so the handlers
 * hold no state and need no order among themselves.
 */
#include "agent/AgentSm.gen.h"
#include "cells/CellSm.gen.h"
#include "monitor/SandMonitorSm.gen.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

// Every report is passed on. Which of them matter is for the fabric monitor to say.
namespace Hardware::Sand {
namespace {

using Report = void (SandMonitorSm::*)(const Zyl::String8& chip);

// `kind` picks the monitor method, which keeps the checks in one place. The null test must stay
// ahead of the invariant, which dereferences the cell.
void report(const Zyl::Ptr<CellSm>& cell, Report kind, const Zyl::Name& chip) {
  if (!cell) return;
  ZYL_INVARIANT(cell->initialized(), "cellSm()->initialized()");
  const auto agent = cell->agentSm();
  // Without an agent or a monitor the event is dropped, not queued; a monitor that appears later
  // does not hear of it from here.
  if (const auto monitor = agent ? agent->monitorSm() : nullptr) (*monitor.*kind)(chip);
}

}  // namespace

// The total goes to the trace only. The monitor gets the chip's name and no amount.
void CellSm::ZylFapStatus::handleRqpDiscards() {
  ZYL_TRACE(corvaneTraceHandle(), 7, "{} CellSm::handleRqpDiscards() total={}", name(),
            chip()->rqpDiscards());
  report(cellSm(), &SandMonitorSm::doOnFapWithRqpDiscards, name());
}

void CellSm::ZylFapStatus::handleFdrUnExpCellInterrupts() {
  ZYL_TRACE(corvaneTraceHandle(), 7, "{} CellSm::handleFdrUnExpCellInterrupts()", name());
  report(cellSm(), &SandMonitorSm::doOnFapWithFdrUnExpCellInterrupts, name());
}

void CellSm::ZylFapStatus::handleEgqVscErrInterrupts() {
  ZYL_TRACE(corvaneTraceHandle(), 7, "{} CellSm::handleEgqVscErrInterrupts()", name());
  report(cellSm(), &SandMonitorSm::doOnFapWithEgqVscErrInterrupts, name());
}

// Traced at level 1, like the IPT CRC errors; the other handlers here use level 7.
void CellSm::ZylFapStatus::handleChipResets() {
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::handleChipResets()", name());
  report(cellSm(), &SandMonitorSm::doOnFapWithChipResets, name());
}

void CellSm::ZylFapStatus::handleIptCrcErrors() {
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::handleIptCrcErrors() total={}", name(),
            chip()->iptCrcErrors());
  report(cellSm(), &SandMonitorSm::doOnFapWithIptCrcErrors, name());
}

void CellSm::ZylFapStatus::handleFabricSerdesCrcErrors() {
  ZYL_TRACE(corvaneTraceHandle(), 7, "{} CellSm::handleFabricSerdesCrcErrors()", name());
  report(cellSm(), &SandMonitorSm::doOnFapWithSerdesCrcErrors, name());
}

void CellSm::ZylFapStatus::handleMalResets() {
  ZYL_TRACE(corvaneTraceHandle(), 7, "{} CellSm::handleMalResets()", name());
  report(cellSm(), &SandMonitorSm::doOnFapWithMalResets, name());
}

// Shares its name with the FAP handler, but calls the FE600 method, so the monitor can tell the
// two chip kinds apart.
void CellSm::ZylFeStatus::handleFabricSerdesCrcErrors() {
  ZYL_TRACE(corvaneTraceHandle(), 7, "{} CellSm::handleFabricSerdesCrcErrors()", name());
  report(cellSm(), &SandMonitorSm::doOnFe600WithSerdesCrcErrors, name());
}

void CellSm::ZylFeStatus::handleFabricDcqDchFifoDiscards() {
  ZYL_TRACE(corvaneTraceHandle(), 7, "{} CellSm::handleFabricDcqDchFifoDiscards()", name());
  report(cellSm(), &SandMonitorSm::doOnFe600DcqDchFifoDiscards, name());
}

void CellSm::ZylFeStatus::handleFabricDcqDclFifoDiscards() {
  ZYL_TRACE(corvaneTraceHandle(), 7, "{} CellSm::handleFabricDcqDclFifoDiscards()", name());
  report(cellSm(), &SandMonitorSm::doOnFe600DcqDclFifoDiscards, name());
}

void CellSm::ZylFeStatus::handleFabricDcmFifoDiscards() {
  ZYL_TRACE(corvaneTraceHandle(), 7, "{} CellSm::handleFabricDcmFifoDiscards()", name());
  report(cellSm(), &SandMonitorSm::doOnFe600DcmFifoDiscards, name());
}

void CellSm::ZylFeStatus::handleFabricRtpFifoDiscards() {
  ZYL_TRACE(corvaneTraceHandle(), 7, "{} CellSm::handleFabricRtpFifoDiscards()", name());
  report(cellSm(), &SandMonitorSm::doOnFe600RtpFifoDiscards, name());
}

}  // namespace Hardware::Sand
