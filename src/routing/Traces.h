/*
 * Gives the routing code its trace handles, and macros that write one line to both the trace and
 * the flight recorder.
 */
#pragma once

#include "halcyr/Halcyr.h"
#include "zyl/Trace.h"

/// A trace line that the flight recorder keeps too.
#define ROUTING_TRACE(handle, level, ...)  \
  do {                                     \
    ZYL_TRACE(handle, level, __VA_ARGS__); \
    HALCYR_RECORD(__VA_ARGS__);            \
  } while (false)

#define ROUTING_TRACE_ENTRY() ROUTING_TRACE(routingTraceHandle(), 2, "{}", __PRETTY_FUNCTION__)

namespace Hardware::Sand {

// The static is built on the first call and, the function being inline, is one object for every
// source file that includes it.
inline Zyl::TraceHandle& routingTraceHandle() {
  static Zyl::TraceHandle handle("SandRouting");
  return handle;
}

inline Zyl::TraceHandle& mcastTraceHandle() {
  static Zyl::TraceHandle handle("SandMcast");
  return handle;
}

inline Zyl::TraceHandle& vrrpTraceHandle() {
  static Zyl::TraceHandle handle("AradVirtualRmacCompatibilitySm");
  return handle;
}

}  // namespace Hardware::Sand
