#pragma once

#include "zyl/Basics.h"

namespace Testing {

/// How much a seeded test does: --first-seed, --seeds and --steps on the command line.
struct Effort {
  U32 firstSeed = 1;
  U32 seeds = 3;
  U32 steps = 1000;
};

inline Effort effort;

}  // namespace Testing
