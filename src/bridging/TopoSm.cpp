#include "agent/Verification.h"
#include "bridging/Stp.h"
#include "bridging/Topology.gen.h"
#include "entities/SandLag.gen.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {

void TopoSm::scheduleVerify() const {
  if (const auto manager = topoSmManager()) doScheduleVerify(manager->agentSm());
}

void TopoSm::handleInitialized() {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " topo {}", name());
  initializedIs(true);
  resetTopology(topoId());
  handleTopoPortConfig();
  scheduleVerify();
}

void TopoSm::handleTopoPortConfig() {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " topo {}", name());
  ZYL_INVARIANT(initialized());
  if (!topoConfig()) return;
  // A port whose configuration left unannounced is retired here, or it would go on forwarding; one
  // whose configuration was replaced unannounced goes as if removed, before the new one comes,
  // unless the new one is equal: the port's state then stays in the driver untouched.
  for (const auto& [port, machine] : topoPortSmIterator()) {
    const auto config = topoConfig()->topoPortConfig(port);
    if (machine->portConfig() == config || machine->adoptEqualConfig(config)) continue;
    retireTopoPortSm(port);
    scheduleVerify();
  }
  for (const auto& [port, _] : topoConfig()->topoPortConfigIterator()) handleTopoPortConfig(port);
}

void TopoSm::handleTopoPortConfig(Umbric::IntfId intfId) {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " topo {} port {}", name(), intfId);
  ZYL_INVARIANT(initialized());
  if (!topoConfig() || Umbric::CpuIntfId::isCpuIntfId(intfId)) return;
  if (const auto config = topoConfig()->topoPortConfig(intfId)) {
    ZYL_TRACE(topoTraceHandle(), 8, "creating topoPortSm for ( {} {} )", name(), intfId);
    const U16 sysPort = topoPortSmIs(config)->sysPortId();
    forgetUnconfiguredMember(intfId, sysPort);
    updateLagsAt(sysPort);
  } else {
    retireTopoPortSm(intfId);
  }
  scheduleVerify();
}

void TopoSm::retireTopoPortSm(Umbric::IntfId intfId) {
  const auto machine = topoPortSm(intfId);
  if (!machine) return;
  ZYL_TRACE(topoTraceHandle(), 8, "deleting topoPortSm for ( {} {} )", name(), intfId);
  machine->doPrepareToDie();
  const U16 sysPort = machine->sysPortId();
  lagsBySysPort_.erase({sysPort, intfId});
  // A member's port keeps its state, which nobody else writes, until the member leaves it.
  const bool member = machine->isLagMember();
  if (member && sysPort != noSysPort) unconfiguredMembers_[intfId] = sysPort;
  topoPortSmDel(intfId);
  if (!member && !Umbric::PortChannelIntfId::isPortChannelIntfId(intfId)) {
    updateLagsSendingTo(sysPort);
  }
}

/// A software LAG leaves its destination port to the port's own machine while the port holds no id
/// in it: it takes the port when that machine goes, and leaves the port when the machine comes or
/// the port loses its id.
void TopoSm::updateLagsAt(U16 sysPort) {
  std::vector<Zyl::Ptr<TopoPortSm>> lags;
  for (auto lag = lagsBySysPort_.lower_bound({sysPort, {}});
       lag != lagsBySysPort_.end() && lag->first == sysPort; ++lag) {
    if (const auto machine = topoPortSm(lag->second)) lags.push_back(machine);
  }
  for (const auto& machine : lags) {
    if (machine->currentSysPort() != machine->sysPortId()) machine->doUpdateSysPortId();
  }
}

/// The LAGs that left the port to a machine that went are found by their destination.
void TopoSm::updateLagsSendingTo(U16 sysPort) {
  const auto status = topoSmManager() ? topoSmManager()->sysStatus() : nullptr;
  if (!status || !isPhysical(sysPort)) return;
  for (const auto& [lag, lagStatus] : status->lagStatusIterator()) {
    const LagDestinationId destination = lagStatus->lagDestId();
    if (destination.hwLag() || destination.systemPhyPortId() != SystemPhyPortId(sysPort)) continue;
    const auto machine = topoPortSm(lag);
    if (machine && machine->currentSysPort() != machine->sysPortId()) machine->doUpdateSysPortId();
  }
}

void TopoSm::handleLagMemberRemove(Umbric::IntfId lagName, Umbric::IntfId memberName) {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " lagName={} memberName={}", lagName, memberName);
  const auto member = topoPortSm(memberName);
  // A member keeps the state that its port had when it joined, also when its configuration goes
  // meanwhile. Outside the configuration, the port forwards no more once it is its own again.
  if (!member) {
    const U16 sysPort = ownSysPort(memberName);
    releaseSysPort(sysPort, memberName);
    return forgetUnconfiguredMember(memberName, sysPort);
  }
  member->handleState();
  // A software LAG lets go of the port without a write, which would undo the member's.
  if (const auto lag = topoPortSm(lagName); lag && lag->sysPortId() == member->sysPortId()) {
    ZYL_TRACE(topoTraceHandle(), 8,
              "{} handleLagMemberRemove: Updating sysPortId to null for lag {}", name(), lagName);
    lag->moveTo(noSysPort);
  }
  updateLagsAt(member->sysPortId());
}

U16 TopoSm::ownSysPort(Umbric::IntfId intfId) const {
  const auto status = topoSmManager() ? topoSmManager()->sysStatus() : nullptr;
  const SystemPhyPortId sysPort = status ? status->systemPhyPortId(intfId) : SystemPhyPortId();
  return sysPort.isNull() ? noSysPort : sysPort.value();
}

/// The system port stops forwarding, unless another port or LAG has it.
void TopoSm::releaseSysPort(U16 sysPort, Umbric::IntfId leaver) {
  if (sysPort == noSysPort || handOver(sysPort, leaver)) return;
  SAND_DMA_CALL(topoTraceHandle(),
                sandDmaTopoPortStateSet(stpStateHandle, topoId().value(), sysPort,
                                        /*wholeTopology=*/false, /*forwarding=*/false));
}

/// Outside the configuration, a member's state must not outlive its hold on the port either: once
/// the port map takes the port from the member, the port would forward for its next interface.
void TopoSm::updateUnconfiguredMembers() {
  for (auto entry = unconfiguredMembers_.begin(); entry != unconfiguredMembers_.end();) {
    const auto [member, sysPort] = *entry;
    if (ownSysPort(member) == sysPort) {
      ++entry;
      continue;
    }
    entry = unconfiguredMembers_.erase(entry);
    releaseSysPort(sysPort, member);
  }
}

/// The member's record goes, and with it the port's state, unless the port is `handledSysPort`,
/// which the caller has seen to.
void TopoSm::forgetUnconfiguredMember(Umbric::IntfId member, U16 handledSysPort) {
  const auto entry = unconfiguredMembers_.find(member);
  if (entry == unconfiguredMembers_.end()) return;
  const U16 sysPort = entry->second;
  unconfiguredMembers_.erase(entry);
  if (sysPort != handledSysPort) releaseSysPort(sysPort, member);
}

void TopoSm::doUpdateLagSysPortId(Umbric::IntfId lagName) {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " lagName={}", lagName);
  if (const auto lag = topoPortSm(lagName)) lag->doUpdateSysPortId();
}

void TopoSm::doPrepareToDie() {
  ZYL_TRACE(topoTraceHandle(), 8, "deleting TopoSm {}", name());
  resetTopology(topoId());
  topoPortSmDelAll();
  lagsBySysPort_.clear();
  unconfiguredMembers_.clear();
}

void TopoSm::refileLag(Umbric::IntfId lag, U16 oldSysPort, U16 newSysPort) {
  lagsBySysPort_.erase({oldSysPort, lag});
  if (newSysPort != noSysPort) lagsBySysPort_.emplace(newSysPort, lag);
}

/// Machines learn of a change one by one, so a system port can have its next holder before the last
/// has left. That holder's state is written again; false when there is none.
bool TopoSm::handOver(U16 sysPort, Umbric::IntfId leaver) {
  bool taken = false;
  const auto offerTo = [&](Umbric::IntfId intfId) {
    if (intfId.empty() || intfId == leaver) return;
    const auto holder = topoPortSm(intfId);
    if (!holder || holder->sysPortId() != sysPort || holder->isLagMember()) return;
    holder->handleState();
    taken = true;
  };
  const auto status = topoSmManager() ? topoSmManager()->sysStatus() : nullptr;
  if (status && isPhysical(sysPort) && sysPort >= SystemPhyPortId::min().value()) {
    offerTo(status->intfName(SystemPhyPortId(sysPort)));
  }
  for (auto lag = lagsBySysPort_.lower_bound({sysPort, {}});
       lag != lagsBySysPort_.end() && lag->first == sysPort; ++lag) {
    offerTo(lag->second);
  }
  return taken;
}

}  // namespace Hardware::Sand
