/*
 * Turns a log call into a `Journal` entry unless the handle's rate limit holds it back. `log`
 * builds a key from the leading arguments, `okToLog` checks and updates the time last logged under
 * that key, and `fill` then puts the arguments into the format. The times belong to the handle, so
 * two handles do not limit each other.
 */
#include "zyl/Log.h"

#include <algorithm>

#include "zyl/Clock.h"
#include "zyl/Singleton.h"
#include "zyl/Zyl.gen.h"

namespace Zyl {
namespace {

String fill(std::string_view format, std::span<const String> arguments) {
  String result;
  while (!format.empty()) {
    // Without arguments left, a placeholder stays as written: "%s of %d" with only "a" gives "a of
    // %d". Surplus arguments are dropped.
    if (!arguments.empty() && (format.starts_with("%s") || format.starts_with("%d"))) {
      result += arguments.front();
      arguments = arguments.subspan(1);
      format.remove_prefix(2);
    } else {
      result += format.front();
      format.remove_prefix(1);
    }
  }
  return result;
}

}  // namespace

LogHandle::LogHandle(String id, LogSeverity severity, String format, String explanation,
                     String action, double minGap, double burst, U8 rateLimitArgs)
    : id_(std::move(id)),
      severity_(severity),
      format_(std::move(format)),
      explanation_(std::move(explanation)),
      action_(std::move(action)),
      minGap_(minGap),
      burst_(burst),
      rateLimitArgs_(rateLimitArgs) {}

void LogHandle::log(std::span<const String> arguments) const {
  String key;
  for (const String& argument :
       arguments.first(std::min<std::size_t>(rateLimitArgs_, arguments.size()))) {
    // The quoted form keeps argument borders in the key: "a", "bc" and "ab", "c" must not share
    // one limit.
    key += valueToStrep(argument);
  }
  if (!okToLog(key)) return;
  singleton<Journal>()->record(
      LogMessage(now(), id_, static_cast<U8>(severity_), fill(format_, arguments)));
}

bool LogHandle::okToLog(const String& key) const {
  if (minGap_ == 0.0) return true;
  double& last = lastLogged_.try_emplace(key, -endOfTime).first->second;
  // Time only runs backwards when stepping starts afresh, and then so does the limit.
  if (last <= now() && now() < last + minGap_) return false;
  // Only a message that passes moves the time. With a gap of 10 and one logged at 100, 105 is
  // refused and 110 passes.
  last = now();
  return true;
}

}  // namespace Zyl
