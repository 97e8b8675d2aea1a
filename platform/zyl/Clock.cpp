/*
 * Makes clocks reachable by name and hands each watcher's wake-up time to the activity manager,
 * which does the scheduling. A clock keeps no time itself: `now()` and the `time` attribute both
 * ask the manager.
 */
#include "zyl/Clock.h"

#include "zyl/Activity.h"
#include "zyl/Generic.h"

namespace Zyl {
namespace {

const Registration registration({Clock::zylType()});

}  // namespace

double now() { return activityManager().now(); }

void Clock::NotifieeConst::timeMinIs(double time) {
  // An unchanged time is not scheduled again. An idle watcher's destructor, which sets
  // `endOfTime`, therefore stops here.
  if (time != timeMin_) activityManager().schedule(*this, time);
}

Ptr<Clock> Clock::ClockIs(const Name& name) { return new Clock(name); }

const Type& Clock::zylType() {
  static constexpr const char* attributes[] = {"time"};
  static constexpr Operation operations[] = {
      {"", "name", Access::creates,
       [](const Call& call) { return toValue(ClockIs(call.get<Name>(0))); }},
      {"time", "", Access::reads, [](const Call&) { return toValue(now()); }}};
  static constexpr Type type{.name = zylTypeName,
                             .base = Entity::zylType,
                             .attributes = attributes,
                             .operations = operations};
  return type;
}

}  // namespace Zyl
