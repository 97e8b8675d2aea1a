#include "zyl/Activity.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "zyl/Invariant.h"
#include "zyl/Text.h"

namespace Zyl {
namespace {

// A watcher that keeps arming itself in the past gets this many passes before time moves on.
constexpr int maxPassesPerInstant = 1000;

void requireDuration(double seconds) {
  if (std::isfinite(seconds) && seconds >= 0) return;
  throw RangeException(format("time cannot advance by {} seconds", seconds));
}

}  // namespace

// Never destroyed: watchers may outlive any static object.
ActivityManager& activityManager() {
  static ActivityManager& instance = *new ActivityManager;
  return instance;
}

double ActivityManager::now() const {
  if (steppedTime_) return *steppedTime_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ActivityManager::steppedIs(bool stepped) {
  steppedTime_ = stepped ? std::optional(steppingStart) : std::nullopt;
}

void ActivityManager::spend(double seconds) {
  requireDuration(seconds);
  waitUntil(now() + seconds);
}

void ActivityManager::schedule(Clock::NotifieeConst& watcher, double time) {
  if (std::isnan(time)) throw RangeException("a wake-up time must be a number");
  armed_.erase({watcher.timeMin_, watcher.ticket_});
  watcher.timeMin_ = time;
  if (time == endOfTime) return;
  watcher.ticket_ = nextTicket_++;
  armed_.emplace(Turn(time, watcher.ticket_), &watcher);
}

void ActivityManager::runPass() {
  const double start = now();
  const U64 armedBefore = nextTicket_;
  while (Clock::NotifieeConst* watcher = firstDue(start, armedBefore)) fire(*watcher);
}

void ActivityManager::fire(Clock::NotifieeConst& watcher) {
  watcher.timeMinIs(endOfTime);
  try {
    watcher.onTime();
  } catch (...) {
    reportEscapedException("watcher of Zyl::Clock::time");
  }
}

Clock::NotifieeConst* ActivityManager::firstDue(double time, U64 armedBefore) const {
  for (const auto& [turn, watcher] : armed_) {
    if (turn.first > time) break;
    if (turn.second < armedBefore && watcher->listening()) return watcher;
  }
  return nullptr;
}

double ActivityManager::nextWakeUp(double after) const {
  for (const auto& [turn, watcher] : armed_) {
    if (turn.first > after && watcher->listening()) return turn.first;
  }
  return endOfTime;
}

void ActivityManager::runWhatIsDue() {
  for (int pass = 0; pass < maxPassesPerInstant && firstDue(now(), nextTicket_); ++pass) runPass();
}

void ActivityManager::waitUntil(double time) {
  if (steppedTime_) {
    steppedTime_ = std::max(*steppedTime_, time);
  } else {
    std::this_thread::sleep_for(std::chrono::duration<double>(time - now()));
  }
}

void ActivityManager::advance(double seconds) {
  requireDuration(seconds);
  const double end = now() + seconds;
  for (double time = now();; time = std::min(nextWakeUp(time), end)) {
    waitUntil(time);
    runWhatIsDue();
    if (time == end) return;
  }
}

}  // namespace Zyl
