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
    HALCYR_RECORD(__VA_ARGS__);                                        \
  } while (false)

#define SSO_TRACE_ENTRY(...) \
  SSO_TRACE(8, "{}{}", __PRETTY_FUNCTION__, ::Zyl::format("" __VA_ARGS__))

namespace Hardware::Sand {

inline Zyl::TraceHandle& ssoTraceHandle() {
  static Zyl::TraceHandle handle("CorvaneSso");
  return handle;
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
