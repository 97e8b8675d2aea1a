#pragma once

#include <iterator>
#include <random>

#include "zyl/Basics.h"

namespace Simulation {

/// Gives the same draws everywhere: the standard fixes its engines, though not its distributions.
class Dice {
 public:
  explicit Dice(U32 seed) : engine_(seed) {}

  U32 below(size_t bound) { return static_cast<U32>(engine_() % bound); }
  bool oneIn(U32 chances) { return below(chances) == 0; }

  template <class Range>
  auto pick(const Range& range) {
    return range[below(std::size(range))];
  }

 private:
  std::minstd_rand engine_;
};

}  // namespace Simulation
