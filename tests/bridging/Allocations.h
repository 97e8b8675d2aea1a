#pragma once

#include <cstdint>

namespace Testing {

/// How many times this program has called the global `operator new` so far.
std::uint64_t allocations();

}  // namespace Testing
