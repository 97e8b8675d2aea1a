// What one routed port's change costs among few others and among many.

#include <benchmark/benchmark.h>

#include "agent/Root.gen.h"
#include "chassis/Chassis.gen.h"
#include "driver/Controls.gen.h"
#include "driver/Helpers.h"
#include "entities/IntfVlanId.gen.h"
#include "entities/Ip.gen.h"
#include "sanddma/SandDmaSm.gen.h"
#include "zyl/Singleton.h"

namespace Hardware::Sand {
namespace {

/// A running agent with as many routed ports as the benchmark asks for. A quarter are LAGs, and a
/// quarter still wait for their devices, so that every table the machine looks into is large.
struct RoutedChassis {
  explicit RoutedChassis(const benchmark::State& state) {
    chassis->verifyEnabledIs(false);
    // The agent runs before any port is added, so the machine takes in each port as a change and
    // not as part of its start.
    chassis->startAgent();
    config = Zyl::uncheckedCast<SandDmaConfig>(chassis->sandDmaConfig());
    machine = Zyl::uncheckedCast<AgentCreator>(chassis->creator())->sandDmaSm();
    const auto ports = static_cast<U32>(state.range());
    for (U32 vlanId = 1; vlanId <= ports; ++vlanId) addRoutedPort(vlanId);
    // The changing port must be neither a LAG nor one that waits, so its VLAN must not leave 0 or
    // 1 when divided by 4. For 40 ports this picks 22 and for 4000 it picks 2002, both leaving 2.
    // That holds for sizes divisible by 8; others may pick a port of the wrong kind.
    port = config->routedPort(ports / 2 + 2);
  }

  void addRoutedPort(U32 vlanId) {
    const bool isLag = vlanId % 4 == 0;
    const bool waits = vlanId % 4 == 1;
    // VLAN 4 becomes Port-Channel1 and VLAN 22 becomes Ethernet5/3. The last digit selects the
    // card and the rest the port, so no two VLANs share a name.
    const Umbric::IntfId intfId(
        isLag ? Zyl::format("Port-Channel{}", vlanId / 4)
              : Zyl::format("Ethernet{}/{}", 3 + vlanId % 10, 1 + vlanId / 10));
    const Zyl::String devName = intfDeviceName(intfId);
    if (isLag) config->switchPortIs({devName, vlanId / 4, 7, "", 0, false, true, {}});
    // Leaving out the kernel device is what keeps a quarter of the ports waiting in the machine's
    // deferred table.
    if (!waits) chassis->kernelNetworkInfoRoot()->interfaceByNameIs(devName);
    chassis->ipStatus()->ipIntfStatusIs(Ip::ipIntfStatusFactory(intfId));
    chassis->intfVlanIdTable()->internalVlanIdIs(intfId, Bridging::VlanIdOrNone(vlanId));
  }

  // The test for an empty port comes first, so the lookups after it run only with a real one. The
  // port must be in the driver under its VLAN with the right device, and must not also be left
  // among the deferred ones.
  void expectProgrammed(benchmark::State& state) const {
    if (!port || driver->routedPort(port.vlanId()) != port.devName() ||
        machine->deferredRoutedPortHas(port.devName())) {
      state.SkipWithError("the routed port did not reach the driver");
    }
  }

  // The comma clears the old singletons before the new driver is made. Members are initialised in
  // declared order, so this must stay ahead of the chassis, or the clearing would happen after the
  // chassis was built.
  const Zyl::Ptr<SandDmaDriver> driver = (Zyl::singletonDelAll(), Zyl::singleton<SandDmaDriver>());
  const Zyl::Ptr<Host::Chassis> chassis = Host::chassisFactory("chassis");
  Zyl::Ptr<SandDmaConfig> config;
  Zyl::Ptr<SandDmaSm> machine;
  SandDmaConfig::RoutedPort port;  ///< The one that changes: an Ethernet port with its device.
};

void kernelDeviceFlap(benchmark::State& state) {
  const RoutedChassis subject(state);
  const auto kernel = subject.chassis->kernelNetworkInfoRoot();
  for (auto _ : state) {
    // Without its device the port cannot stay programmed; when the device returns, the machine has
    // to find the port again among all those waiting.
    kernel->interfaceByNameDel(subject.port.devName());
    kernel->interfaceByNameIs(subject.port.devName());
  }
  subject.expectProgrammed(state);
}

void routedPortRemoval(benchmark::State& state) {
  const RoutedChassis subject(state);
  for (auto _ : state) {
    // Changes the machine's input directly and puts back the copy kept in the subject, so the VLAN
    // table takes no part in this measurement.
    subject.config->routedPortDel(subject.port.vlanId());
    subject.config->routedPortIs(subject.port);
  }
  subject.expectProgrammed(state);
}

void vlanLoss(benchmark::State& state) {
  const RoutedChassis subject(state);
  const auto table = subject.chassis->intfVlanIdTable();
  for (auto _ : state) {
    // Starts one step earlier than routedPortRemoval: the VLAN table changes and the agent has to
    // carry that into the configuration, as it did when the ports were added.
    table->internalVlanIdDel(subject.port.intfId());
    table->internalVlanIdIs(subject.port.intfId(), Bridging::VlanIdOrNone(subject.port.vlanId()));
  }
  subject.expectProgrammed(state);
}

void verify(benchmark::State& state) {
  const RoutedChassis subject(state);
  for (auto _ : state) subject.machine->doVerify();
  // Verification covers the whole table, so the cost is given per routed port and the two sizes
  // can be compared.
  state.SetItemsProcessed(state.iterations() * subject.config->routedPortCount());
}

BENCHMARK(kernelDeviceFlap)->Name("DmaKernelDeviceFlap")->Arg(40)->Arg(4000);
BENCHMARK(routedPortRemoval)->Name("DmaRoutedPortRemoval")->Arg(40)->Arg(4000);
BENCHMARK(vlanLoss)->Name("DmaVlanLoss")->Arg(40)->Arg(4000);
BENCHMARK(verify)->Name("DmaVerify")->Arg(40)->Arg(4000);

}  // namespace
}  // namespace Hardware::Sand
