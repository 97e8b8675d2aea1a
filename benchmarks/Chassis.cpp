// The whole agent, down to the driver, on a chassis of one line card and on a full one.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "LoadedChassis.h"
#include "agent/Root.gen.h"
#include "bridging/BridgingSm.gen.h"
#include "chassis/BridgingAgents.gen.h"
#include "chassis/Card.gen.h"
#include "driver/Controls.gen.h"
#include "entities/IntfVlanId.gen.h"
#include "entities/SandLag.gen.h"
#include "zyl/Singleton.h"

namespace Bench {
namespace {

using benchmark::State;
using Bridging::Topology::PortState;

Zyl::Ptr<Hardware::Sand::SandDmaDriver> driver() {
  return Zyl::singleton<Hardware::Sand::SandDmaDriver>();
}

// Ends a benchmark with the agent running again, so a state left half undone shows as an error. On
// Linux ru_maxrss is in kilobytes, hence the division by 1024. It is the peak of the whole
// process, so it also covers benchmarks that ran earlier in it.
void finish(State& state, const LoadedChassis& load) {
  if (!load.isProgrammed()) state.SkipWithError("the driver does not hold what it should");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peakMB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

/// Times a change and its undoing on a running agent. `isUndone` shows that each reaches the
/// driver.
void roundTrip(State& state, const LoadedChassis& load, auto change, auto undo, auto isUndone) {
  load.start();
  // One untimed round comes first. It proves that the change has an effect, without which the loop
  // would time nothing of interest, and it keeps the cost of the check out of the loop.
  change();
  if (isUndone()) state.SkipWithError("the change did not reach the driver");
  undo();
  for (auto _ : state) {
    change();
    undo();
  }
  finish(state, load);
}

/// A LAG from the middle of the chassis, and its first member.
std::pair<Umbric::IntfId, Umbric::IntfId> middleLag(const LoadedChassis& load, Size size) {
  const U32 index = size.lags / 2;
  return {load.lag(index), load.member(index, 0)};
}

void lagMember(State& state, Size size) {
  const LoadedChassis load(size);
  const auto [lag, port] = middleLag(load, size);
  const auto lags = load.chassis()->lagAgent();
  // Two members per LAG make 152 on the small chassis. After the leave the driver must hold 151,
  // so a count still at 152 means that the change got lost.
  roundTrip(
      state, load, [&] { lags->leave(lag, port); }, [&] { lags->join(lag, port); },
      [&] { return driver()->lagMemberCount() == 2 * size.lags; });
}

/// The port stays in the LAG's interface status, so the LAG keeps its kind.
void lagPortConfig(State& state, Size size) {
  const LoadedChassis load(size);
  const auto [lag, port] = middleLag(load, size);
  const auto lags = load.chassis()->lagAgent();
  // Asks the bridging machine's own LAG configuration, not the driver's member count, whether the
  // port is still a member.
  const auto isConfigured = [&] {
    const auto creator =
        Zyl::uncheckedCast<Hardware::Sand::AgentCreator>(load.chassis()->creator());
    return creator->bridgingSm()->lagConfig(lag)->member(port);
  };
  roundTrip(
      state, load, [&] { lags->unconfigurePort(port); }, [&] { lags->configurePort(lag, port); },
      isConfigured);
}

void portState(State& state, Size size) {
  const LoadedChassis load(size);
  const Umbric::IntfId lag = load.lag(size.lags / 2);
  const auto port = load.chassis()->brTopoConfig()->topoConfig("Mst32")->topoPortConfig(lag);
  // Topologies run from Mst0 to Mst63, so Mst32 exists at both sizes. isProgrammed() wants each
  // LAG forwarding in each topology, so this one discarding LAG is enough to make it false.
  roundTrip(
      state, load, [&] { port->stateIs(PortState::discarding); },
      [&] { port->stateIs(PortState::forwarding); }, [&] { return load.isProgrammed(); });
}

void routedPort(State& state, Size size) {
  const LoadedChassis load(size);
  const auto table = load.chassis()->intfVlanIdTable();
  const Umbric::IntfId port = load.routedPort(size.routedPorts / 2);
  const Bridging::VlanIdOrNone home = table->internalVlanId(port);
  // Must be a VLAN that no other routed port holds. The full chassis uses 3801 to 4064 for its 264
  // routed ports and stays at or below 3800 for the mapped VLANs, so 4090 is free.
  const Bridging::VlanIdOrNone away(4090);
  roundTrip(
      state, load, [&] { table->internalVlanIdIs(port, away); },
      [&] { table->internalVlanIdIs(port, home); },
      [&] { return driver()->routedPortHas(home.value()); });
}

void cardFlap(State& state, Size size) {
  const LoadedChassis load(size);
  const auto card = load.lastLinecard();
  roundTrip(
      state, load, [&] { card->readyIs(false); }, [&] { card->readyIs(true); },
      [&] { return load.isProgrammed(); });
}

void coldStart(State& state, Size size) {
  std::optional<LoadedChassis> load;
  for (auto _ : state) {
    state.PauseTiming();
    // Destroys the previous chassis and builds the next with the clock paused; the constructor
    // also clears the singletons, so each start meets a new driver. The optional lives outside the
    // loop so that finish() can examine the last chassis.
    load.emplace(size);
    state.ResumeTiming();
    load->start();
  }
  finish(state, *load);
}

void restart(State& state, Size size) {
  const LoadedChassis load(size);
  load.start();
  for (auto _ : state) {
    state.PauseTiming();
    // Only the agent goes. The chassis and its inputs are not rebuilt, unlike in coldStart, and
    // the stop itself is not timed.
    load.chassis()->stopAgent();
    state.ResumeTiming();
    load.start();
  }
  finish(state, load);
}

// The empty argument is the capture's case name, which Name() replaces. The words small and full
// are the Size constants handed to the function. The last line has no semicolon, so the caller
// writes it.
#define SMALL_AND_FULL(function, name, unit)                                        \
  BENCHMARK_CAPTURE(function, , small)->Name(name "/small")->Unit(benchmark::unit); \
  BENCHMARK_CAPTURE(function, , full)->Name(name "/full")->Unit(benchmark::unit)

SMALL_AND_FULL(lagMember, "LagMember", kMicrosecond);
SMALL_AND_FULL(lagPortConfig, "LagPortConfig", kMicrosecond);
SMALL_AND_FULL(portState, "PortState", kMicrosecond);
SMALL_AND_FULL(routedPort, "RoutedPort", kMicrosecond);
SMALL_AND_FULL(cardFlap, "CardFlap", kMillisecond);
SMALL_AND_FULL(coldStart, "ColdStart", kMillisecond);
SMALL_AND_FULL(restart, "Restart", kMillisecond);

}  // namespace
}  // namespace Bench
