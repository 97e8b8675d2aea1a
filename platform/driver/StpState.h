#pragma once

#include <array>
#include <bitset>
#include <memory>

namespace Hardware::Sand {

/// Which system ports forward in each topology. A topology takes memory from its first write on.
struct StpState {
  using Ports = std::bitset<65536>;

  std::array<std::unique_ptr<Ports>, 512> forwarding;
};

}  // namespace Hardware::Sand
