/*
 * Gives the sFlow sources one shared trace handle, built on first use.
 */
#pragma once

#include "zyl/Trace.h"

namespace Hardware::Sand {

inline Zyl::TraceHandle& sflowTraceHandle() {
  static Zyl::TraceHandle handle("SandSflow");
  return handle;
}

}  // namespace Hardware::Sand
