#pragma once

#include <cstdlib>

namespace Hardware::Sand {

/// Whether the agent drives a simulated device. The variable's value does not matter.
inline bool underSimulation() { return std::getenv("SIMULATION_VMID") != nullptr; }

}  // namespace Hardware::Sand
