// The LAG status copier takes one LAG per slice when its readers are slow. Each slice must resume
// where the last one paused, whatever the number of LAGs still waiting.

#include <benchmark/benchmark.h>

#include "bridging/LagStatusCodef.gen.h"
#include "entities/SandLag.gen.h"
#include "entities/SandStatus.gen.h"
#include "types/LagStatusDir.gen.h"
#include "zyl/Activity.h"
#include "zyl/Singleton.h"

namespace Bench {
namespace {

using namespace Hardware::Sand;

/// Uses up a whole slice on every LAG that it is shown.
class SlowReader : public LagStatusDir::NotifieeConst {
 public:
  void onLagStatus(Umbric::IntfId) override { Zyl::activityManager().spend(sliceLength); }

 private:
  static constexpr double sliceLength = 0.01;
};

void copierSlice(benchmark::State& state) {
  Zyl::singletonDelAll();
  const auto lags = static_cast<U32>(state.range(0));
  const auto status = statusFactory("status");
  const auto directory = lagStatusDirFactory("directory");
  SlowReader reader;
  reader.notifierIs(directory);
  const auto copier =
      lagStatusCollectionCodefFactory(Zyl::activityManager().clock(), status, directory);
  U64 slices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (U32 lag = 1; lag <= lags; ++lag) {
      status->lagStatusIs(Umbric::IntfId(Zyl::format("Port-Channel{}", lag)), {});
    }
    state.ResumeTiming();
    while (copier->backlogSize() > 0) {
      copier->processBacklog(Zyl::now());
      ++slices;
    }
    state.PauseTiming();
    status->lagStatusDelAll();
    while (copier->backlogSize() > 0) copier->processBacklog(Zyl::now());
    state.ResumeTiming();
  }
  if (slices != U64{lags} * static_cast<U64>(state.iterations()))
    state.SkipWithError("a slice took more than one LAG");
  state.SetItemsProcessed(static_cast<std::int64_t>(slices));
}

BENCHMARK(copierSlice)->Name("LagCopierSlice")->Arg(76)->Arg(768)->Arg(7680);

}  // namespace
}  // namespace Bench
