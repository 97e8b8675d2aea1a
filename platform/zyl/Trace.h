#pragma once

#include <iosfwd>

#include "zyl/Text.h"

/// Writes one trace line. While the level is off this is one test and no argument is evaluated.
#define ZYL_TRACE(handle, level, ...)                                                           \
  do {                                                                                          \
    if (const ::Zyl::TraceFacility& facility_ = (handle).facility(); facility_.composes(level)) \
        [[unlikely]] {                                                                          \
      ::Zyl::traceHelper(facility_, "<unknown>", ::Zyl::format(__VA_ARGS__), level,             \
                         facility_.enabled(level), __FILE__, __LINE__, __func__);               \
    }                                                                                           \
  } while (false)

/// Traces the enclosing function's signature, followed by the formatted rest if there is one.
#define ZYL_TRACE_ENTRY(handle, level, ...) \
  ZYL_TRACE(handle, level, "{}{}", __PRETTY_FUNCTION__, ::Zyl::format("" __VA_ARGS__))

namespace Zyl {

struct TraceFacility {
  bool enabled(int level) const { return enabledLevels & (1U << level); }
  /// A coverage stream takes the lines of disabled levels too.
  bool composes(int level) const { return composedLevels & (1U << level); }

  String name;
  U16 enabledLevels = 0;
  U16 composedLevels = 0;
};

/// Handles of one name share a facility.
class TraceHandle {
 public:
  explicit TraceHandle(std::string_view name);
  const TraceFacility& facility() const { return facility_; }

 private:
  const TraceFacility& facility_;
};

void traceHelper(const TraceFacility& facility, const char* context, const String& text, int level,
                 bool enabled, const char* file, int line, const char* function);

/// Replaces the levels of a facility: "SandLag" (all), "SandLag/8", "SandLag/0-3", or "SandLag/"
/// for none. "*" stands for every facility, present and to come.
void traceLevelsIs(const String& setting);

/// Enabled lines go to this stream, or to the standard error while it is null.
void traceStreamIs(std::ostream* stream);

/// While it is set, this stream gets every line, enabled or not.
void coverageStreamIs(std::ostream* stream);

}  // namespace Zyl
