#pragma once

#include "entities/SandVcable.gen.h"
#include "entities/VirtualCable.gen.h"
#include "zyl/Trace.h"

namespace Hardware::Sand {

inline Zyl::TraceHandle& vcableTraceHandle() {
  static Zyl::TraceHandle handle("VcableSm");
  return handle;
}

/// The group member that a tunnel carries.
inline VirtualCable::VcableIntf memberOf(const VcableTunnel& tunnel) {
  return VirtualCable::VcableIntf(tunnel.tag(), tunnel.vcableIntfId());
}

}  // namespace Hardware::Sand
