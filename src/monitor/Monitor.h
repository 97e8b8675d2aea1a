#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "zyl/Trace.h"

namespace Hardware::Sand {

inline Zyl::TraceHandle& sandMonitorTraceHandle() {
  static Zyl::TraceHandle handle("SandMonitor");
  return handle;
}

/// Drops the fraction. What does not fit gives the nearest limit, and what is no number gives 0.
inline S32 wholeNumber(double value) {
  using Limits = std::numeric_limits<S32>;
  if (std::isnan(value)) return 0;
  return static_cast<S32>(std::clamp<double>(value, Limits::min(), Limits::max()));
}

}  // namespace Hardware::Sand
