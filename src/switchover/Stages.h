#pragma once

#include "entities/Redundancy.gen.h"
#include "entities/Stage.gen.h"
#include "halcyr/Halcyr.h"
#include "switchover/Constants.gen.h"
#include "zyl/Trace.h"

// What the two switchover machines share.

/// Traces a line and records it too: a switchover is examined afterwards, when traces were off.
#define SSO_TRACE(level, ...)                                          \
  do {                                                                 \
    ZYL_TRACE(::Hardware::Sand::ssoTraceHandle(), level, __VA_ARGS__); \
    SSO_RECORD(__VA_ARGS__);                                           \
  } while (false)

/// Traces and records a line that begins with the name of the function it speaks for.
#define SSO_TRACE_AS(function, level, ...)                                                  \
  do {                                                                                      \
    ZYL_TRACE(::Hardware::Sand::ssoTraceHandle(), level, "{}{}", function,                  \
              ::Zyl::format(__VA_ARGS__));                                                  \
    HALCYR_RECORD("{}", ::Hardware::Sand::ssoRecord(function, ::Zyl::format(__VA_ARGS__))); \
  } while (false)

#define SSO_TRACE_ENTRY(...) SSO_TRACE_AS(__PRETTY_FUNCTION__, 8, "" __VA_ARGS__)

#define SSO_RECORD(...) \
  HALCYR_RECORD("{}", ::Hardware::Sand::ssoRecord(__PRETTY_FUNCTION__, ::Zyl::format(__VA_ARGS__)))

#define SSO_TIMED(...) \
  HALCYR_TIMED("{}", ::Hardware::Sand::ssoRecord(__PRETTY_FUNCTION__, ::Zyl::format(__VA_ARGS__)))

namespace Hardware::Sand {

inline const char* ssoFacility() { return "CorvaneSso"; }

inline Zyl::TraceHandle& ssoTraceHandle() {
  static Zyl::TraceHandle handle(ssoFacility());
  return handle;
}

/// The ring keeps only the file and line of a record, and is read without the sources at hand, so
/// each record names the unit and the function that wrote it. A text that begins with a blank
/// continues the function's name, as in the trace line.
inline Zyl::String ssoRecord(std::string_view function, std::string_view text) {
  const std::string_view gap = text.empty() || text.starts_with(' ') ? "" : " ";
  return Zyl::format("{} {}{}{}", ssoFacility(), function, gap, text);
}

inline bool isSwitchingOver(const Redundancy::RedundancyStatus& status) {
  return status.protocol() == Redundancy::RedundancyProtocol::sso &&
         status.mode() == Redundancy::RedundancyMode::switchover;
}

/// The event through which this agent reports that its work for a stage is done.
inline Zyl::Ptr<Stage::EventConfig> stageEvent(Stage::AgentConfig& config,
                                               const Zyl::String8& stage) {
  return config.eventIs(CorvaneSsoConstants::switchoverAgentNameForwarding(), stage);
}

}  // namespace Hardware::Sand
