/*
 * Runs the registered benchmarks in stepped time while holding the activity lock; unknown
 * arguments end the program before that.
 */
#include <benchmark/benchmark.h>

#include "zyl/Activity.h"
#include "zyl/ActivityLock.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
  const Zyl::ActivityLockAnchor lock;
  Zyl::activityManager().steppedIs(true);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
