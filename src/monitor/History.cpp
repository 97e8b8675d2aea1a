/*
 * Keeps the monitor's event history in the status, keyed by time. Entries are added by record()
 * alone, which never trims; the two handleEvent() forms bring the count back towards maxEvents().
 */
#include "monitor/Monitor.h"
#include "monitor/SandMonitorSm.gen.h"

namespace Hardware::Sand {
namespace {

constexpr std::size_t maxEventLength = 49;

}  // namespace

/// The history is keyed by time. An entry that would fall on another, even one of an earlier agent,
/// takes the next time that a double can tell apart.
void SandMonitorSm::record(double time, std::string_view text) {
  // A repeated time, or a clock that stepped back, still gives a key above the last one: after
  // 100.0, another 100.0 becomes the next double above it.
  time = std::fmax(time, std::nextafter(lastEventTime_, Zyl::endOfTime));
  while (std::isfinite(time) && status()->eventHas(time)) {
    time = std::nextafter(time, Zyl::endOfTime);
  }
  lastEventTime_ = time;
  status()->eventIs(time, Zyl::String8(text.substr(0, maxEventLength)));
}

void SandMonitorSm::logEvent(const Zyl::String8& name, const Zyl::String8& description) {
  record(Zyl::now(), Zyl::format("{} '{}'", name, description));
}

void SandMonitorSm::handleEvent(double eventTime) {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::handleEvent() {}", eventTime);
  // An entry that is already gone adds nothing, so there is nothing to trim.
  if (!status()->eventHas(eventTime)) return;
  ZYL_TRACE(sandMonitorTraceHandle(), 2, "SandMonitorSm::handleEvent(eventTime) : Num events: {}",
            status()->eventCount());
  // Drops one entry at most: with a maximum of 100, a count of 103 becomes 102 here, while
  // handleEvent() without a time goes on down to 100.
  if (status()->eventCount() > status()->maxEvents()) dropOldestEvent();
}

void SandMonitorSm::handleEvent() {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::handleEvent()");
  while (status()->eventCount() > status()->maxEvents()) dropOldestEvent();
}

// Takes the iterator's first key as the oldest, so it relies on iteration in order of time and on
// a history that is not empty.
void SandMonitorSm::dropOldestEvent() { status()->eventDel(status()->eventIterator().key()); }

void SandMonitorSm::handleClearPlatform() {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::handleClearPlatform() {}",
            monitoringState());
  ZYL_TRACE(sandMonitorTraceHandle(), 1, "SandMonitorSm::handleClearPlatform, clearing history");
  // Deleting comes first, so that the note of the clearing survives as the first new entry.
  status()->eventDelAll();
  record(Zyl::now(), "Cleared history");
}

}  // namespace Hardware::Sand
