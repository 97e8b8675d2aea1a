#pragma once

#include "bridging/Traces.h"
#include "driver/Driver.h"

// What the spanning-tree machines share.
namespace Hardware::Sand {

/// The driver's spanning-tree state. The topology manager takes it at its start; it is never given
/// back.
inline StpState* stpStateHandle = nullptr;

inline constexpr U16 noSysPort = 0xffff;

/// Whether a system port is a physical one, rather than a hardware LAG's or none.
inline bool isPhysical(U16 sysPort) { return sysPort < SystemPhyPortId::null().value(); }

/// Stops every port of the topology from forwarding.
inline void resetTopology(SwTopoId id) {
  SAND_DMA_CALL(topoTraceHandle(),
                sandDmaTopoPortStateSet(stpStateHandle, id.value(), /*port=*/0,
                                        /*wholeTopology=*/true, /*forwarding=*/false));
}

}  // namespace Hardware::Sand
