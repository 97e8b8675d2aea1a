// What the object model costs over the same work written by hand.

#include <benchmark/benchmark.h>

#include "ByHand.h"
#include "Probe.gen.h"

namespace Bench {
namespace {

constexpr U32 entries = 4096;

// Works for both watcher interfaces because they declare the same two callbacks. One counter
// serves both, so a test compares a single total.
template <class Base>
struct Counting : Base {
  void onLevel() override { ++calls; }
  void onEntry(U32) override { ++calls; }
  U64 calls = 0;
};

struct Generated {
  // Runs after the members are initialised, in their declared order: owner must precede probe,
  // which refers to the object it holds.
  Generated() { watcher.notifierIs(owner); }
  Zyl::Ptr<Probe> owner = probeFactory("probe");
  Probe& probe = *owner;
  Counting<Probe::NotifieeConst> watcher;
};

struct ByHand {
  ByHand() { probe.watcherIs(watcher); }
  ProbeByHand probe;
  Counting<ProbeByHand::Watcher> watcher;
};

template <class Subject>
void scalarWrite(benchmark::State& state) {
  Subject subject;
  U32 level = 0;
  // The level starts at 0 and the first write is 1, so each write is a change and must notify
  // once.
  for (auto _ : state) subject.probe.levelIs(++level);
  if (subject.watcher.calls != level) state.SkipWithError("a write went unnoticed");
}

template <class Subject>
void keyedInsertDelete(benchmark::State& state) {
  Subject subject;
  for (U32 key = 0; key < entries; ++key) subject.probe.entryIs(2 * key, key);
  U32 round = 0;
  for (auto _ : state) {
    // The table holds even keys, so an odd key is new each time. As 1021 is odd, the rounds visit
    // all 4096 odd keys, scattered, before one repeats: round 1 gives 2043, round 5 gives 2019.
    const U32 key = 2 * (++round * 1021 % entries) + 1;
    subject.probe.entryIs(key, round);
    subject.probe.entryDel(key);
  }
  if (subject.watcher.calls != entries + 2 * U64(round)) state.SkipWithError("lost a notification");
}

BENCHMARK(scalarWrite<Generated>)->Name("ScalarWrite/generated");
BENCHMARK(scalarWrite<ByHand>)->Name("ScalarWrite/byHand");
BENCHMARK(keyedInsertDelete<Generated>)->Name("KeyedInsertDelete/generated");
BENCHMARK(keyedInsertDelete<ByHand>)->Name("KeyedInsertDelete/byHand");

}  // namespace
}  // namespace Bench
