// Something other than the agent may change what the agent has programmed. Its verification must
// see that, in every state that it checks.

#include <fmt/ranges.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "chassis/ByName.h"
#include "support/Observe.h"
#include "system/Changes.h"
#include "system/Checks.h"
#include "types/SandDma.gen.h"
#include "zyl/Activity.h"

namespace Simulation {
namespace {

/// A change made behind the agent's back, which `undo` takes back.
struct Tampering {
  std::string_view kind;  ///< For the tally.
  std::string what;
  std::string_view expected;  ///< The condition that the verification pass should report.
  std::function<void()> undo;
};

Zyl::Ptr<SandDmaConfig> dmaConfig(const Rig& rig) {
  return Zyl::uncheckedCast<SandDmaConfig>(rig.chassis->sandDmaConfig());
}

/// The system port of a port in the topology that no LAG sends to, so that only its own machine
/// writes it.
std::optional<U16> soleSystemPort(const Rig& rig, IntfId intf) {
  // LAGs, names that are not Ethernet ports and ports that hold a member id are ruled out before
  // the status is asked for a system port.
  if (isLag(intf) || !Umbric::EthIntfId::isEthIntfId(intf) || rig.holdsMemberId(intf)) {
    return std::nullopt;
  }
  const SystemPhyPortId port = rig.status->systemPhyPortId(intf);
  if (port.isNull()) return std::nullopt;
  for (const auto& [_, lag] : rig.status->lagStatusIterator()) {
    if (lag->lagDestId().systemPhyPortId() == port) return std::nullopt;
  }
  return port.value();
}

/// The checks of the routed ports, and of the members after them, end at the first routed
/// interface whose device is not there yet.
bool allRoutedPortsMade(const Rig& rig) {
  for (const auto& [intf, _] : rig.chassis->intfVlanIdTable()->internalVlanIdIterator()) {
    // A routed LAG counts as made once the driver has its interface, any other port once the
    // kernel has its device.
    const bool made =
        isLag(intf) ? !!rig.driver->interface(intfDeviceName(intf)) : rig.hasKernelDevice(intf);
    if (!made) return false;
  }
  return true;
}

// Picks a random topology and one of its ports, and flips that port's bit in the driver's
// forwarding state. It gives nothing when the port map is invalid, the topology is missing or has
// no ports, or the port fails soleSystemPort.
std::optional<Tampering> flipPortState(const Rig& rig, Dice& dice) {
  if (!rig.status->portMapValid()) return std::nullopt;
  const auto topology = rig.chassis->brTopoConfig()->topoConfig(dice.pick(topologyNames));
  if (!topology || topology->topoPortConfigCount() == 0) return std::nullopt;
  const U16 id = rig.status->swTopoId(topology->name()).value();
  U32 place = dice.below(topology->topoPortConfigCount());
  for (const auto& [intf, _] : topology->topoPortConfigIterator()) {
    // Counts down to the chosen entry: with place 2, two entries are skipped and the third is
    // used.
    if (place-- != 0) continue;
    const auto port = soleSystemPort(rig, intf);
    if (!port) return std::nullopt;
    // The undo keeps this reference, so the entry must stay where it is until the undo has run.
    auto& ports = rig.driver->stpState().forwarding[id];
    if (!ports) return std::nullopt;
    ports->flip(*port);
    // Flipping the same bit twice restores it, so the undo needs no saved state.
    return Tampering{"changes behind the agent's back: a port's state",
                     Zyl::format("the driver flips the state of {} in {}", intf, topology->name()),
                     "state == expectedState", [&ports, port] { ports->flip(*port); }};
  }
  return std::nullopt;
}

std::optional<Tampering> remapVlan(const Rig& rig, Dice& dice) {
  const U16 vlan = dice.pick(bridgedVlans);
  const auto topology = rig.chassis->brTopoConfig()->vidToTopoMap(Bridging::VlanId(vlan));
  if (!topology || rig.status->swTopoId(topology->name()).isNull()) return std::nullopt;
  const U16 id = rig.driver->vidToTopoId(vlan);
  // Steps to the next id and wraps within 1 to max: the max itself gives 0 + 1 = 1, and 3 gives 4
  // when max is above 3. The old id is kept for the undo.
  rig.driver->vidToTopoIdIs(vlan, static_cast<U16>(id % SwTopoId::max().value() + 1));
  return Tampering{"changes behind the agent's back: a VLAN's topology id",
                   Zyl::format("the driver maps VLAN {} to another topology", vlan),
                   "topoId == expectedTopoId",
                   [driver = rig.driver, vlan, id] { driver->vidToTopoIdIs(vlan, id); }};
}

std::optional<Tampering> dropMember(const Rig& rig, Dice& dice) {
  const IntfId port = dice.pick(allPorts());
  const auto config = dmaConfig(rig);
  const Zyl::String device = intfDeviceName(port);
  // The port must be a member that is still marked as added, or dropping it would change nothing.
  // All routed ports must be made too, or the pass could end before it reaches the members.
  if (!rig.holdsMemberId(port) || !config->lagMember(device).add() || !allRoutedPortsMade(rig)) {
    return std::nullopt;
  }
  const SandDmaConfig::LagMember member = config->lagMember(device);
  // The entry stays in the configuration with only its add flag cleared; the untouched copy is
  // what the undo writes back.
  SandDmaConfig::LagMember dropped = member;
  dropped.addIs(false);
  config->lagMemberIs(dropped);
  return Tampering{"changes behind the agent's back: a LAG member",
                   Zyl::format("the DMA configuration drops the member {}", port),
                   "lagMember.add()", [config, member] { config->lagMemberIs(member); }};
}

std::optional<Tampering> unbindRoutedPort(const Rig& rig, Dice& dice) {
  const U16 vlan = dice.pick(internalVlans);
  const auto config = dmaConfig(rig);
  const IntfId intf = rig.chassis->intfVlanIdTable()->routedPortName(Bridging::VlanId(vlan));
  const bool placed = isLag(intf) ? rig.status->lagStatusHas(intf) : rig.hasKernelDevice(intf);
  const bool sub = intf.stringValue().find('.') != std::string::npos;
  // Subinterfaces, told by the dot in their name, are passed over, as are VLANs without a routed
  // port. The VLAN must also be bound to the expected device already, so that deleting the binding
  // is the only difference verification can find.
  if (intf.empty() || sub || !placed || !allRoutedPortsMade(rig) ||
      config->routedPort(vlan).devName() != intfDeviceName(intf)) {
    return std::nullopt;
  }
  const SandDmaConfig::RoutedPort bound = config->routedPort(vlan);
  config->routedPortDel(vlan);
  return Tampering{"changes behind the agent's back: a routed port",
                   Zyl::format("the DMA configuration unbinds VLAN {} from {}", vlan, intf),
                   "deviceNameCorrect == deviceNameSet",
                   [config, bound] { config->routedPortIs(bound); }};
}

Testing::Lines verify(const Rig& rig) {
  // Calls the agent's state machine by name, then collects what the pass reported; an empty result
  // means that it found nothing wrong.
  Zyl::GenericIf(Host::byName(rig.chassis->creator())("sm"))("doVerify");
  return Testing::takeVerificationFailures();
}

}  // namespace

// Makes one random change to a running, active agent with a reliable driver, and expects the next
// verification pass to report it. The order matters: the state is checked and verified first, then
// changed, verified again, restored and checked once more.
void tamper(Run& run, Dice& dice) {
  if (run.rig.phase() != Rig::Phase::running || run.driver == Driver::failing) return;
  if (run.rig.standby()) return;
  constexpr std::array ways{flipPortState, remapVlan, dropMember, unbindRoutedPort};
  const auto way = dice.pick(ways);
  run.check();
  // A check ends at its first failure, so only a pass that finds nothing can show the change.
  if (!verify(run.rig).empty()) return;
  const auto tampering = way(run.rig, dice);
  // No suitable target was found, so there is nothing to verify or undo.
  if (!tampering) return;
  run.tell("{}, and verification looks", tampering->what);
  run.took(tampering->kind);
  const Testing::Lines failures = verify(run.rig);
  // One reported line must equal the expected condition exactly; other failures beside it are
  // allowed, since one change may upset several conditions.
  run.judge
      .expect("verification reports what was changed behind the agent's back",
              std::ranges::count(failures, tampering->expected) > 0)
      .about("{} reported only '{}'", tampering->what, fmt::to_string(fmt::join(failures, "; ")));
  tampering->undo();
  Zyl::activityManager().advance(0);
  // Failures reported since the last look are dropped here, so that they do not count against the
  // restored state.
  Testing::takeVerificationFailures();
  run.check();
}

}  // namespace Simulation
