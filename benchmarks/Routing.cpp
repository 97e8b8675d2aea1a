// How the routed ports, their repair at start and the IP interface machines scale with the number
// of routed ports.

#include <benchmark/benchmark.h>

#include "agent/AgentSm.gen.h"
#include "chassis/Chassis.gen.h"
#include "driver/Controls.gen.h"
#include "driver/Helpers.h"
#include "entities/KernelNetworkInfo.gen.h"
#include "routing/RoutedPortRepair.h"
#include "zyl/Singleton.h"

namespace Hardware::Sand {
namespace {

// Gives each VLAN id a port of its own: 1 becomes Ethernet3/1, 399 Ethernet3/399 and 400
// Ethernet4/0.
Umbric::IntfId portOf(U32 vlanId) {
  return Umbric::IntfId(Zyl::format("Ethernet{}/{}", 3 + vlanId / 400, vlanId % 400));
}

/// The driver lists every other port wrongly, each time it is asked.
void repair(benchmark::State& state) {
  Zyl::singletonDelAll();
  const auto driver = Zyl::singleton<SandDmaDriver>();
  const auto table = IntfVlanId::tableFactory("table");
  const auto lines = static_cast<U32>(state.range());
  Zyl::String text = "routed ports internal vlan mapping:\n";
  for (U32 vlanId = 1; vlanId <= lines; ++vlanId) {
    table->internalVlanIdIs(portOf(vlanId), Bridging::VlanIdOrNone(vlanId));
    text += Zyl::format("{} : {}\n", vlanId, intfDeviceName(portOf(vlanId + vlanId % 2)));
  }
  // Set once and not touched by the loop, so each repair reads the same faulty listing and has the
  // same work to do.
  driver->procTextIs(text);

  for (auto _ : state) repairRoutedPorts(*table);
  state.SetItemsProcessed(state.iterations() * lines);
  // Only the wrong half should have been written to the driver: 20 ports for 40 lines. A larger
  // count would mean that correct lines were repaired too.
  if (driver->routedPortCount() != lines / 2) state.SkipWithError("not the wrong ports repaired");
}

/// The last interface loses its VLAN and regains it; a walk would meet its machine last.
void ipIntfVlanLoss(benchmark::State& state) {
  Zyl::singletonDelAll();
  const auto chassis = Host::chassisFactory("chassis");
  const auto table = chassis->intfVlanIdTable();
  const auto last = static_cast<U32>(state.range());
  for (U32 vlanId = 1; vlanId <= last; ++vlanId) {
    table->internalVlanIdIs(portOf(vlanId), Bridging::VlanIdOrNone(vlanId));
    chassis->ipStatus()->ipIntfStatusIs(Ip::ipIntfStatusFactory(portOf(vlanId)));
  }
  // The inputs are filled before the agent starts, and all of this lies outside the timed loop.
  chassis->startAgent();
  const auto agent = Zyl::uncheckedCast<AgentSm>(chassis->agentSm());
  const Umbric::IntfId port = portOf(last);

  for (auto _ : state) {
    table->internalVlanIdDel(port);
    // The machines are keyed by VLAN id, so the one for the last VLAN must be gone before the VLAN
    // returns. Without this check, a loss that went unnoticed would look like a very fast one.
    if (agent->ipIntfStatusSmHas(last)) return state.SkipWithError("the machine stayed");
    table->internalVlanIdIs(port, Bridging::VlanIdOrNone(last));
  }
  // Each round ends with the VLAN restored, so there must again be one machine per interface.
  if (agent->ipIntfStatusSmCount() != last) state.SkipWithError("a machine is missing");
}

/// The last routed port moves to a spare VLAN and back.
void routedPortMove(benchmark::State& state) {
  Zyl::singletonDelAll();
  const auto driver = Zyl::singleton<SandDmaDriver>();
  const auto chassis = Host::chassisFactory("chassis");
  const auto table = chassis->intfVlanIdTable();
  const auto last = static_cast<U32>(state.range());
  for (U32 vlanId = 1; vlanId <= last; ++vlanId) {
    chassis->kernelNetworkInfoRoot()->interfaceByNameIs(intfDeviceName(portOf(vlanId)));
    table->internalVlanIdIs(portOf(vlanId), Bridging::VlanIdOrNone(vlanId));
  }
  chassis->startAgent();
  const Umbric::IntfId port = portOf(last);
  // The spare is one below the highest VLAN id. The loaded ports use 1 up to the argument, so a
  // larger argument must stay below the spare or the move would land on a VLAN in use.
  const Bridging::VlanIdOrNone home(last), spare(Bridging::VlanId::max().value() - 1);

  for (auto _ : state) {
    table->internalVlanIdIs(port, spare);
    // The move must free the old VLAN, not just add the new one. This lookup is part of the timed
    // round.
    if (driver->routedPortHas(home.value())) return state.SkipWithError("the old VLAN stayed");
    table->internalVlanIdIs(port, home);
  }
  if (driver->routedPortCount() != last) state.SkipWithError("a routed port is missing");
}

// The sizes differ a hundredfold. The two single-port benchmarks should take similar times at both
// if nothing walks the whole table, while the repair reads each line and so is measured per item.
BENCHMARK(repair)->Name("RoutedPortRepair")->Arg(40)->Arg(4000);
BENCHMARK(routedPortMove)->Name("RoutedPortMove")->Arg(40)->Arg(4000);
BENCHMARK(ipIntfVlanLoss)->Name("IpIntfVlanLoss")->Arg(40)->Arg(4000);

}  // namespace
}  // namespace Hardware::Sand
