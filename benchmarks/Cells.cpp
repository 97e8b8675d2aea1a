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

void cardRemap(benchmark::State& state, U32 linecards) {
  Zyl::singletonDelAll();
  const auto chassis = Host::chassisFactory("chassis");
  chassis->verifyEnabledIs(false);
  chassis->startAgent();
  Zyl::Ptr<Host::Card> card;
  for (U32 index = 0; index < linecards; ++index) {
    card = chassis->insertLinecard(firstSlot + index, faps, portsPerFap);
  }
  for (auto _ : state) {
    card->readyIs(false);
    card->readyIs(true);
  }
  if (chassis->sysStatus()->portMapVersionNumber() != linecards + 2 * state.iterations()) {
    state.SkipWithError("the port map did not follow the card");
  }
}

BENCHMARK_CAPTURE(cardRemap, small, 1)->Name("CardRemap/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cardRemap, full, 10)->Name("CardRemap/full")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Bench
