#pragma once

#include <map>
#include <optional>

#include "zyl/Clock.h"

namespace Zyl {

/// The event loop: it keeps the time and fires the clock watchers that are due.
class ActivityManager {
 public:
  static constexpr double steppingStart = 1000.0;

  /// The clock that machines without one of their own share.
  Ptr<Clock> clock() const { return clock_; }

  double now() const;

  /// Stepped time starts at `steppingStart` and only moves when told to; else time is monotonic.
  void steppedIs(bool stepped);

  /// Moves stepped time on without a loop pass, as work that takes time would.
  void spend(double seconds);

  /// Fires, once each and earliest first, the watchers that were armed and due when it began.
  void runPass();

  /// Runs the loop for `seconds`. Stepped time stops at each due time; real time is slept away.
  void advance(double seconds);

 private:
  friend class Clock::NotifieeConst;

  /// Watchers due at the same time fire in the order in which they were armed.
  using Turn = std::pair<double, U64>;

  void schedule(Clock::NotifieeConst& watcher, double time);
  void fire(Clock::NotifieeConst& watcher);
  Clock::NotifieeConst* firstDue(double time, U64 armedBefore) const;
  double nextWakeUp(double after) const;
  void runWhatIsDue();
  void waitUntil(double time);

  Ptr<Clock> clock_ = Clock::ClockIs("activityManager");
  std::map<Turn, Clock::NotifieeConst*> armed_;
  U64 nextTicket_ = 0;
  std::optional<double> steppedTime_;
};

ActivityManager& activityManager();

}  // namespace Zyl
