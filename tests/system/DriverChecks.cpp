/*
 * Compares what the driver holds with what the chassis configuration and status say it should
 * hold: LAG devices and members, VLAN bindings, topology ids, port states, QoS maps and the
 * virtual router MAC. `checkDriver` runs the checks one after another, and each hands its
 * comparison to the judge together with the excuses under which a mismatch is tolerated. For port
 * states, `stpPortOf` first turns each configured interface into a system port, and those ports
 * are then compared with the full list from `everySystemPort`. Nothing here writes to the driver.
 */
#include <optional>

#include "agent/AgentSm.gen.h"
#include "entities/Qos.gen.h"
#include "system/Checks.h"
#include "system/Excuses.h"

namespace Simulation {
namespace {

// The destination expected on the device of a LAG that is not in hardware, as such a LAG has no
// aggregate port.
constexpr U32 noDestination = 0xffffffff;

// The number is worked out from the oldest FAP in the system as well as the LAG id, so an expected
// value must not be kept across a change of that FAP.
U32 aggregatePort(const Rig& rig, const LagDestinationId& destination) {
  if (!destination.hwLag()) return noDestination;
  return lagIdToSysAggrPortId(rig.status->oldestFapInSystem(), destination.lagId());
}

void checkLagDevices(const Rig& rig, Judge& judge) {
  const std::string mac = rig.chassis->bridgingConfig()->bridgeMacAddr().stringValue();
  for (const IntfId lag : allLags()) {
    const auto placed = rig.status->lagStatus(lag);
    const auto device = rig.driver->interface(intfDeviceName(lag));
    // The negations compare presence alone: both there or both missing passes, one without the
    // other fails.
    judge.expect("the driver has a device for each placed LAG and no other", !placed == !device)
        .about("{}", lag);
    // Past this point the LAG is placed, and the presence check has thrown if its device was
    // missing, so both can be dereferenced.
    if (!placed) continue;
    judge
        .expect("a LAG's device has its destination and the bridge MAC",
                device->destId() == aggregatePort(rig, placed->lagDestId()) &&
                    device->hwLag() == placed->lagDestId().hwLag() && device->macAddr() == mac)
        .about("{} has {} and {}", lag, device->destId(), device->macAddr());
  }
}

// Works in both directions: the first loop looks up each published member in the driver and
// records it, the second goes through the driver's own members to find any that were not recorded.
void checkLagMembers(const Rig& rig, Judge& judge) {
  std::map<std::string, SandDmaMembership> published;
  for (const auto& [lag, placed] : rig.status->lagStatusIterator()) {
    for (const auto& [port, id] : placed->memberIdIterator()) {
      const std::string device = intfDeviceName(port);
      const SandDmaMembership expected(intfDeviceName(lag), id.value());
      published[device] = expected;
      judge.expect("a member is in the driver", rig.driver->lagMember(device) == expected)
          .unlessNow(awaitsDevice, !rig.hasKernelDevice(port))
          .about("{} as {} of {}", port, id, lag);
    }
  }
  for (const auto& [device, actual] : rig.driver->lagMemberIterator()) {
    // For a device that no LAG published, `operator[]` supplies a default membership, and the
    // driver's entry is compared with that.
    judge.expect("the driver has no other member", published[device] == actual)
        .about("{} as {} of {}", device, actual.memberId(), actual.lagName());
  }
}

void checkRoutedPorts(const Rig& rig, Judge& judge) {
  for (const U16 vlan : internalVlans) {
    const IntfId intf = rig.chassis->intfVlanIdTable()->routedPortName(Bridging::VlanId(vlan));
    const std::string actual = rig.driver->routedPort(vlan);
    // The table can still name a LAG that has no status. Its VLAN is then held to the same rule as
    // one with no routed port at all.
    const bool unplaced = isLag(intf) && !rig.status->lagStatusHas(intf);
    if (intf.empty() || unplaced) {
      judge.expect("a VLAN without a routed port is unbound", actual.empty())
          .unlessNow(lagBindingInherited,
                     unplaced && judge.plead(lagBindingInherited, vlan, actual))
          .unlessNow(mistakenForParent, unplaced && judge.plead(mistakenForParent, vlan, actual))
          .about("{} is bound to {}", vlan, actual);
      continue;
    }
    // Only a physical port can be waiting for its kernel device, so a LAG gets none of the excuses
    // below.
    const bool waits = !isLag(intf) && !rig.hasKernelDevice(intf);
    judge.expect("a routed port is bound to its VLAN", actual == intfDeviceName(intf))
        .unlessNow(awaitsDevice, waits && actual.empty())
        .unlessNow(heirWaits, waits && judge.plead(heirWaits, vlan))
        .unlessNow(mistakenForParent, waits && judge.plead(mistakenForParent, vlan, actual))
        .about("{} of {} is bound to '{}'", vlan, intf, actual);
  }
}

void checkVlanMap(const Rig& rig, Judge& judge) {
  for (const U16 vlan : bridgedVlans) {
    const U16 actual = rig.driver->vidToTopoId(vlan);
    if (const auto topology = rig.chassis->brTopoConfig()->vidToTopoMap(Bridging::VlanId(vlan))) {
      // The configuration gives the topology's name and the status gives the id for that name, so
      // the two sources are joined here by name.
      judge
          .expect("a VLAN has its topology's id",
                  actual == rig.status->swTopoId(topology->name()).value())
          .about("{} of {} has {}", vlan, topology->name(), actual);
    } else {
      judge.expect("an unmapped VLAN has no topology id", actual == 0)
          .about("{} has {}", vlan, actual);
    }
  }
}

// Takes in every aggregate port up to the LAG limit, whether or not a LAG uses it: a limit of 2
// adds those of ids 0 and 1. A state left behind on an unused port is therefore seen too.
std::vector<U16> everySystemPort(const Rig& rig) {
  std::vector<U16> ports;
  for (const U32 slot : linecardSlots) {
    for (const U16 port : systemPortsOf(slot)) ports.push_back(port);
  }
  for (U16 index = 0; index < rig.maxLags(); ++index) {
    ports.push_back(
        static_cast<U16>(lagIdToSysAggrPortId(rig.status->oldestFapInSystem(), LagId(index))));
  }
  return ports;
}

void checkPortStates(const Rig& rig, Judge& judge, const Bridging::Topology::TopoConfig& topology) {
  const U16 id = rig.status->swTopoId(topology.name()).value();
  // Several interfaces can resolve to one system port, so the wanted states are kept as a set. If
  // one wants forwarding and another blocking, the set is {false, true}, which equals no single
  // driver state, and only an excuse lets the port pass.
  std::map<U16, std::set<bool>> wanted;
  for (const auto& [intf, config] : topology.topoPortConfigIterator()) {
    if (const auto port = stpPortOf(rig, intf)) {
      wanted[*port].insert(config->state() == Bridging::Topology::PortState::forwarding);
    }
  }
  for (const U16 port : everySystemPort(rig)) {
    const bool forwarding = rig.driver->forwarding(id, port);
    const auto states = wanted.find(port);
    if (states == wanted.end()) {
      // A LAG member lands here, since `stpPortOf` gives it no port of its own, yet its port may
      // still forward from before.
      judge.expect("a port outside the topology does not forward", !forwarding)
          .unlessNow(memberKeepsState, memberKeptState(judge, topology.name(), port))
          .unless(mapInvalid, port)
          .about("{} in {}", port, topology.name());
      continue;
    }
    judge.expect("a port has its state", states->second == std::set{forwarding})
        .unless(portShared, port)
        .unlessNow(portShared, isContestedDestination(rig, port))
        .unless(mapInvalid, port)
        .about("{} in {} {}", port, topology.name(), forwarding ? "forwards" : "blocks");
  }
}

/// A topology that went leaves nothing forwarding under its id, which the next one will take.
void checkUnheldTopologyIds(const Rig& rig, Judge& judge) {
  std::set<U16> held;
  for (const auto& [_, id] : rig.status->swTopoIdIterator()) held.insert(id.value());
  for (U16 id = SwTopoId::min().value(); id <= SwTopoId::max().value(); ++id) {
    const auto& ports = rig.driver->stpState().forwarding[id];
    if (held.contains(id) || !ports) continue;
    judge.expect("a topology id that no topology holds forwards nothing", forwardsNone(*ports))
        .unless(idFreedByActive, SwTopoId(id))
        .about("{} forwards", id);
  }
}

// The configured class wins; an invalid one means that nothing is configured, and the chip's
// default applies.
Qos::TrafficClass effectiveClass(const Rig& rig, Qos::Cos cos) {
  const Qos::TrafficClass tc = rig.chassis->qosStatus()->cosToTcMap(cos);
  return tc == Qos::TrafficClass::invalid() ? rig.chassis->qosHwStatus()->defaultCosToTc(cos) : tc;
}

/// Of the COS values that map to a class, the highest is the one that the class maps back to; a
/// class that none maps to keeps its first COS in the agent, and in the driver whatever it was last
/// given.
void checkReverseQosMap(const Rig& rig, Judge& judge) {
  constexpr std::array<U8, 8> firstCos{1, 0, 2, 3, 4, 5, 6, 7};
  std::map<U32, U8> highest;
  for (U8 cos = 0; cos <= Qos::Cos::max().value(); ++cos) {
    // COS values come in ascending order and overwrite each other, so the highest stays: if 2 and
    // 5 both map to class 3, the entry ends as 5.
    highest[effectiveClass(rig, Qos::Cos(cos)).value()] = cos;
  }
  for (const auto& [tc, cos] : highest) {
    judge
        .expect("the driver maps each mapped traffic class back to its highest COS",
                rig.driver->tcToCos(tc) == cos)
        .about("class {} to {}, not {}", tc, rig.driver->tcToCos(tc), cos);
  }
  // The driver's map is judged before this, so it is checked even when there is no agent to ask.
  const auto agent = Zyl::uncheckedCast<AgentSm>(rig.chassis->agentSm());
  if (!agent) return;
  for (U8 tc = 0; tc < firstCos.size(); ++tc) {
    const auto mapped = highest.find(tc);
    // With no COS mapped to class 0 the agent should hold 1, and for class 1 it should hold 0; the
    // other classes fall back to their own number.
    const U8 cos = mapped == highest.end() ? firstCos[tc] : mapped->second;
    const U8 held = agent->tcToCosMap(Qos::TrafficClass(tc)).value();
    judge
        .expect("the agent maps each traffic class back to its highest COS, or its first",
                held == cos)
        .about("class {} to {}, not {}", tc, held, cos);
  }
}

/// An entry that is not configured takes the chip's default.
void checkQosMaps(const Rig& rig, Judge& judge) {
  const auto configured = rig.chassis->qosStatus();
  const auto chip = rig.chassis->qosHwStatus();
  // The reverse map is judged only once the chip is ready, while the two forward maps below are
  // judged regardless.
  if (chip->ready()) checkReverseQosMap(rig, judge);
  for (U8 cos = 0; cos <= Qos::Cos::max().value(); ++cos) {
    const Qos::TrafficClass tc = effectiveClass(rig, Qos::Cos(cos));
    judge
        .expect("the driver maps each COS to its traffic class",
                rig.driver->cosToTc(cos) == tc.value())
        .about("COS {} to {}, not {}", cos, rig.driver->cosToTc(cos), tc);
  }
  for (U8 dscp = 0; dscp <= Qos::Dscp::max().value(); ++dscp) {
    Qos::TrafficClass tc = configured->dscpToTcMap(Qos::Dscp(dscp));
    if (tc == Qos::TrafficClass::invalid()) tc = chip->defaultDscpToTc(Qos::Dscp(dscp));
    judge
        .expect("the driver maps each DSCP to its traffic class",
                rig.driver->dscpToTc(dscp) == tc.value())
        .about("DSCP {} to {}, not {}", dscp, rig.driver->dscpToTc(dscp), tc);
  }
}

}  // namespace

// A hardware LAG gives its aggregate port and a software LAG the port it sends to. A port holding
// a member id leaves `port` null and so yields nothing, as does an interface without a system port
// id.
std::optional<U16> stpPortOf(const Rig& rig, IntfId intf) {
  SystemPhyPortId port;
  if (const auto lag = rig.status->lagStatus(intf)) {
    if (lag->lagDestId().hwLag()) return static_cast<U16>(aggregatePort(rig, lag->lagDestId()));
    port = lag->lagDestId().systemPhyPortId();
  } else if (!rig.holdsMemberId(intf)) {
    port = rig.status->systemPhyPortId(intf);
  }
  return port.isNull() ? std::nullopt : std::optional(port.value());
}

bool isContestedDestination(const Rig& rig, U16 sysPort) {
  for (const auto& [_, lag] : rig.status->lagStatusIterator()) {
    const SystemPhyPortId destination = lag->lagDestId().systemPhyPortId();
    // The first match settles it, because the answer depends on the destination's interface and
    // not on which LAG was found.
    if (destination.value() == sysPort) return rig.isContested(rig.status->intfName(destination));
  }
  return false;
}

// The first failure is thrown and ends the run, so the order decides which of several mismatches
// is reported.
void checkDriver(const Rig& rig, Judge& judge) {
  checkLagDevices(rig, judge);
  checkLagMembers(rig, judge);
  checkRoutedPorts(rig, judge);
  checkVlanMap(rig, judge);
  checkUnheldTopologyIds(rig, judge);
  checkQosMaps(rig, judge);
  checkCableDriver(rig, judge);
  const Umbric::EthAddr mac = rig.chassis->vrMacStatus()->teskVirtualMac();
  judge.expect("the driver has the virtual router MAC", rig.driver->virtualMac() == mac)
      .about("{} for {}", rig.driver->virtualMac(), mac);
  for (const auto& [_, topology] : rig.chassis->brTopoConfig()->topoConfigIterator()) {
    checkPortStates(rig, judge, *topology);
  }
}

}  // namespace Simulation
