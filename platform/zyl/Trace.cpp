/*
 * Keeps the registry of trace facilities and writes trace records to up to two streams. Settings
 * and stream changes update the level masks in each facility, and `traceHelper` formats a record
 * and sends it on. The trace stream gets only enabled records, while the coverage stream, when
 * set, gets every record that reaches `traceHelper`.
 */
#include "zyl/Trace.h"

#include <cctype>
#include <iostream>
#include <map>

namespace Zyl {
namespace {

// Ten bits, 1023 in all: bit N stands for level N.
constexpr U16 allLevels = (1 << 10) - 1;

struct Tracing {
  TraceFacility& facility(std::string_view name) {
    // Map nodes do not move, so a reference handed out here stays valid as further facilities are
    // added.
    const auto [entry, isNew] = facilities.try_emplace(String(name), String(name));
    if (isNew) enable(entry->second, defaultLevels);
    return entry->second;
  }

  void enable(TraceFacility& facility, U16 levels) const {
    facility.enabledLevels = levels;
    // Coverage widens only the composed mask. `enabledLevels` keeps the real setting, from which
    // `coverageStreamIs` restores the mask when coverage ends.
    facility.composedLevels = coverage ? allLevels : levels;
  }

  std::map<String, TraceFacility> facilities;
  U16 defaultLevels = 0;
  std::ostream* stream = nullptr;
  std::ostream* coverage = nullptr;
};

// Never destroyed: objects may trace while the process exits.
Tracing& tracing() {
  static Tracing& instance = *new Tracing;
  return instance;
}

U16 parseLevels(std::string_view text) {
  // Nothing after the slash, as in "net/", switches all levels off.
  if (text.empty()) return 0;
  const char lowest = text.front();
  const char highest = text.back();
  const bool wellFormed = text.size() == 1 || (text.size() == 3 && text[1] == '-');
  if (!wellFormed || lowest < '0' || lowest > highest || highest > '9') {
    throw RangeException(format("trace levels are N or N-M, from 0 to 9, not '{}'", text));
  }
  // For "2-5" this is 64 - 4 = 60, which is bits 2 to 5. A single digit is both lowest and
  // highest: "3" gives 16 - 8 = 8.
  return (2 << (highest - '0')) - (1 << (lowest - '0'));
}

}  // namespace

TraceHandle::TraceHandle(std::string_view name) : facility_(tracing().facility(name)) {}

void traceHelper(const TraceFacility& facility, const char* context, const String& text, int level,
                 bool enabled, const char* file, int line, const char* function) {
  const std::string_view path = file;
  const String record = format("{} {} {} {}:{} {}: {}\n", facility.name, level, context,
                               path.substr(path.rfind('/') + 1), line, function, text);
  if (enabled) (tracing().stream ? *tracing().stream : std::cerr) << record;
  if (tracing().coverage) *tracing().coverage << record;
}

void traceLevelsIs(const String& setting) {
  const auto slash = setting.find('/');
  const String name = setting.substr(0, slash);
  // A name without a slash enables all ten levels.
  const U16 levels = slash == String::npos ? allLevels : parseLevels(setting.substr(slash + 1));
  if (name != "*") {
    // `facility` creates a name not met so far, so levels can be set before the first handle of
    // that name exists and are kept when it comes.
    tracing().enable(tracing().facility(name), levels);
    return;
  }
  // Facilities created later start from this default. The loop then overwrites the existing ones,
  // including levels set by name before.
  tracing().defaultLevels = levels;
  for (auto& [_, facility] : tracing().facilities) tracing().enable(facility, levels);
}

void traceStreamIs(std::ostream* stream) { tracing().stream = stream; }

void coverageStreamIs(std::ostream* stream) {
  tracing().coverage = stream;
  for (auto& [_, facility] : tracing().facilities) {
    tracing().enable(facility, facility.enabledLevels);
  }
}

}  // namespace Zyl
