/*
 * Provides one shared trace handle each for LAG and topology code, built on first use.
 */
#pragma once

#include "zyl/Trace.h"

namespace Hardware::Sand {

inline Zyl::TraceHandle& lagTraceHandle() {
  static Zyl::TraceHandle handle("SandLag");
  return handle;
}

inline Zyl::TraceHandle& topoTraceHandle() {
  static Zyl::TraceHandle handle("SandTopo");
  return handle;
}

}  // namespace Hardware::Sand
