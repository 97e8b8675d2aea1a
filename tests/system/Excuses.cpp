#include "system/Excuses.h"

#include "entities/SandConfig.gen.h"

namespace Simulation {
namespace {

bool isStopped(const Rig& rig) { return rig.phase() == Rig::Phase::stopped; }

void excuseSoftwareLag(const Rig& rig, Judge& judge, const LagStatus& lag, IntfId member) {
  const SystemPhyPortId destination = lag.lagDestId().systemPhyPortId();
  if (!destination.isNull() && rig.status->intfName(destination) != member) {
    judge.grant(portShared, destination);
  }
}

void excuseLags(const Rig& rig, Judge& judge) {
  for (const IntfId lag : allLags()) {
    const Intfs members = rig.membersOf(lag);
    const auto placed = rig.status->lagStatus(lag);
    if (!placed) continue;
    if (rig.isFull(lag)) {
      for (const IntfId port : members) {
        if (!placed->memberIdHas(port) && !rig.isContested(port))
          judge.grant(overflowed, lag, port);
      }
    }
    if (placed->lagDestId().hwLag()) continue;
    if (isStopped(rig) && rig.wantsHardware(lag)) judge.grant(grewUnseen, lag, rig.memberList(lag));
    if (!members.empty()) excuseSoftwareLag(rig, judge, *placed, members.front());
  }
}

/// While the map is invalid, a topology may still know the port under any id of its slot.
std::vector<U16> systemPortsKnownFor(const Rig& rig, IntfId port) {
  if (!rig.status->portMapValid()) return systemPortsOf(slotOf(port));
  return {rig.status->systemPhyPortId(port).value()};
}

/// A member's machine writes its port no more, and its LAG's writes go elsewhere when it is in
/// hardware: the port keeps the state that the member's own configuration asked for.
void excuseMembers(const Rig& rig, Judge& judge) {
  for (const IntfId port : allPorts()) {
    if (!rig.holdsMemberId(port)) continue;
    for (const auto& [name, topology] : rig.chassis->brTopoConfig()->topoConfigIterator()) {
      const auto own = topology->topoPortConfig(port);
      if (!own || own->state() != Bridging::Topology::PortState::forwarding) continue;
      for (const U16 sysPort : systemPortsKnownFor(rig, port)) {
        judge.grant(memberKeepsState, name, sysPort);
      }
    }
  }
}

/// What changes while no agent runs.
void excuseUnseenChanges(const Rig& rig, Judge& judge) {
  for (const auto& [vlan, _] : rig.driver->vidToTopoIdIterator()) {
    if (rig.chassis->brTopoConfig()->vidToTopoMapHas(Bridging::VlanId(vlan))) continue;
    judge.grant(vlanUnmappedUnseen, vlan);
  }
  for (const auto& [intf, vlan] : rig.chassis->intfVlanIdTable()->internalVlanIdIterator()) {
    const std::string bound = rig.driver->routedPort(vlan.value());
    if (bound.starts_with(intfDeviceName(intf) + '.')) judge.grant(mistakenForParent, vlan, bound);
    if (isLag(intf) && !bound.empty()) judge.grant(lagBindingInherited, vlan, intfDeviceName(intf));
  }
}

/// The start flags the slots that the map records if the map was invalid when the agent was
/// built, even where a card handed over before the start has declared it valid since.
void excuseCards(const Rig& rig, Judge& judge) {
  if (!rig.chassis->sysSliceConfig()->cellConfigHas(rig.status->macTableUpdater())) {
    judge.grant(updaterPulledUnseen, rig.status->macTableUpdater());
  }
  if (rig.mapValidWhenBuilt()) return;
  judge.grant(awaitsCard);
  for (const auto& [name, record] : rig.status->slotInfoIterator()) {
    if (rig.chassis->sysSliceConfig()->cellConfigHas(name))
      judge.grant(awaitsCard, record.slotId());
  }
}

}  // namespace

void grantExcuses(const Rig& rig, Judge& judge) {
  excuseLags(rig, judge);
  excuseMembers(rig, judge);
  if (isStopped(rig)) excuseUnseenChanges(rig, judge);
  if (rig.phase() != Rig::Phase::running) excuseCards(rig, judge);
}

}  // namespace Simulation
