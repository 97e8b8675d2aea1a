// A card's way out of the port map and back must cost the same in a full chassis as in an empty
// one.

#include <benchmark/benchmark.h>

#include "chassis/Card.gen.h"
#include "chassis/Chassis.gen.h"
#include "entities/SandStatus.gen.h"
#include "zyl/Singleton.h"

namespace Bench {
namespace {

constexpr U32 firstSlot = 3;
constexpr U32 faps = 6;
constexpr U32 portsPerFap = 30;

Zyl::Ptr<Host::Chassis> chassisWith(U32 linecards) {
  Zyl::singletonDelAll();
  const auto chassis = Host::chassisFactory("chassis");
  chassis->verifyEnabledIs(false);
  chassis->startAgent();
  for (U32 index = 0; index < linecards; ++index) {
    chassis->insertLinecard(firstSlot + index, faps, portsPerFap);
  }
  return chassis;
}

/// The card stays in its slot and goes down and up again.
void cardRemap(benchmark::State& state, U32 linecards) {
  const auto chassis = chassisWith(linecards);
  const auto card = chassis->card(Fru::SlotId(firstSlot + linecards - 1));
  for (auto _ : state) {
    card->readyIs(false);
    card->readyIs(true);
  }
  if (chassis->sysStatus()->portMapVersionNumber() != linecards + 2 * state.iterations()) {
    state.SkipWithError("the port map did not follow the card");
  }
}

/// The card is pulled, and a new one takes its slot: its machine goes and comes with it.
void cardSwap(benchmark::State& state, U32 linecards) {
  const auto chassis = chassisWith(linecards);
  const U32 slot = firstSlot + linecards - 1;
  for (auto _ : state) {
    chassis->pullCard(slot);
    chassis->insertLinecard(slot, faps, portsPerFap);
  }
  if (chassis->sysStatus()->portMapVersionNumber() != linecards + 2 * state.iterations()) {
    state.SkipWithError("the port map did not follow the card");
  }
}

BENCHMARK_CAPTURE(cardRemap, small, 1)->Name("CardRemap/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cardRemap, full, 10)->Name("CardRemap/full")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cardSwap, small, 1)->Name("CardSwap/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cardSwap, full, 10)->Name("CardSwap/full")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Bench
