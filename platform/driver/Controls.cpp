/*
 * Holds the simulated driver's spanning-tree queries, its seeded random failures and its log of
 * calls.
 */
#include <cstdlib>
#include <utility>

#include "driver/Controls.gen.h"

namespace Hardware::Sand {
namespace {

const StpState::Ports* portsOf(const StpState& state, U16 swTopoId) {
  // Null covers both a topology beyond the table and one whose ports were never set; callers read
  // either as nothing forwarding.
  return swTopoId < state.forwarding.size() ? state.forwarding[swTopoId].get() : nullptr;
}

}  // namespace

bool SandDmaDriver::forwarding(U16 swTopoId, U16 port) const {
  const auto* ports = portsOf(stpState_, swTopoId);
  return ports && ports->test(port);
}

U32 SandDmaDriver::forwardingPortCount(U16 swTopoId) const {
  const auto* ports = portsOf(stpState_, swTopoId);
  return ports ? static_cast<U32>(ports->count()) : 0;
}

StpState& SandDmaDriver::stpState() { return stpState_; }

void SandDmaDriver::failAtRandom(double probability, U32 seed) {
  failureProbability_ = probability;
  randomState_ = seed;
}

bool SandDmaDriver::drawFailure() {
  // rand_r gives 0 to RAND_MAX, so probability 1 fails every draw and 0.25 about one in four. At 0
  // the test stops early and the random state does not advance.
  return failureProbability_ > 0 && rand_r(&randomState_) < failureProbability_ * (RAND_MAX + 1.0);
}

void SandDmaDriver::record(Zyl::String8 call) { calls_.push_back(std::move(call)); }

// Taking the calls empties the log, so a second take returns only what was recorded since.
std::vector<Zyl::String8> SandDmaDriver::takeCalls() { return std::exchange(calls_, {}); }

Zyl::String8 SandDmaDriver::takeCallText() {
  Zyl::String8 text;
  for (const Zyl::String8& call : takeCalls()) text += call + '\n';
  return text;
}

}  // namespace Hardware::Sand
