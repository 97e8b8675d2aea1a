#pragma once

#include "zyl/Trace.h"

// The trace facilities that several subsystems share.
namespace Hardware::Sand {

inline Zyl::TraceHandle& corvaneTraceHandle() {
  static Zyl::TraceHandle handle("Corvane");
  return handle;
}

inline Zyl::TraceHandle& sandDmaTraceHandle() {
  static Zyl::TraceHandle handle("SandDma");
  return handle;
}

}  // namespace Hardware::Sand
