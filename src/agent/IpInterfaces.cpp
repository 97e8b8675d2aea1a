// Every VLAN that carries an IP interface has exactly one machine, which watches one of the
// interfaces on it. The verification pass stops the agent when that does not hold.

#include "agent/AgentSm.gen.h"
#include "entities/MrouteLib.gen.h"
#include "routing/Pim.gen.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {

// The clean-up must come last: it deletes the PIM entry of each VLAN without a machine, and the
// loop is what creates the machines.
void AgentSm::handleIpIntfStatus() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  if (!hasIpInputs()) return;
  for (const auto& [intfId, _] : ipStatus()->ipIntfStatusIterator()) handleIpIntfStatus(intfId);
  dropUnownedPimEntries();
}

void AgentSm::handleIpIntfStatus(Umbric::IntfId intfId) {
  ZYL_TRACE(corvaneTraceHandle(), 8, "handleIpIntfStatus {}", intfId);
  if (!hasIpInputs()) return;
  if (intfVlanIdTable()->intfIdToVlanId(intfId).isNull()) {
    ZYL_TRACE(corvaneTraceHandle(), 8, "Ignoring IntfIpAddrSet for non-Vlan interface {}", intfId);
  }
  // An interface without a VLAN goes on too, since it may have to leave the VLAN it was on before.
  placeIpIntf(intfId);
}

// An interface without an IP status is left alone. Its VLAN is looked up once the status arrives.
void AgentSm::handleInternalVlanId(Umbric::IntfId intfId) {
  ZYL_TRACE(corvaneTraceHandle(), 8, "AgentSm::handleInternalVlanId {}", intfId);
  if (hasIpInputs() && ipStatus()->ipIntfStatusHas(intfId)) placeIpIntf(intfId);
}

// The handlers test this before they use any of the three inputs, and do nothing while one is
// absent.
bool AgentSm::hasIpInputs() const { return sysStatus() && ipStatus() && intfVlanIdTable(); }

// Brings one interface in line with the current inputs, whatever changed. A move from VLAN 10 to
// 20 leaves 10 and then joins 20. A deleted status counts as having no VLAN, so the interface only
// leaves.
void AgentSm::placeIpIntf(Umbric::IntfId intfId) {
  const auto status = ipStatus()->ipIntfStatus(intfId);
  const auto vlan =
      status ? intfVlanIdTable()->intfIdToVlanId(intfId) : Bridging::VlanIdOrNone::null();
  // Must come before leaveVlan, which looks for an heir among the recorded holders and must not
  // find the interface that is leaving.
  const auto oldVlan = ipIntfHolders_.exchange(intfId, vlan);
  if (!oldVlan.isNull() && oldVlan != vlan) leaveVlan(intfId, oldVlan);
  // Also runs when the VLAN is unchanged, since the status entry may have been replaced by a new
  // one.
  if (!vlan.isNull()) joinVlan(status, vlan);
}

// The first interface on a VLAN creates the machine. Later ones leave it as it is, unless the
// entry it watches is gone or replaced: then it turns to the interface that joins now.
void AgentSm::joinVlan(const Zyl::PtrConst<Ip::IpIntfStatus>& status, Bridging::VlanIdOrNone vlan) {
  const auto machine = ipIntfStatusSm(vlan.value());
  if (!machine) {
    ZYL_TRACE(corvaneTraceHandle(), 8, "Creating ipIntfStatusSm for vlan {}", vlan);
    ipIntfStatusSmIs(/*zylFwkActivity=*/nullptr, status, sysStatus(), vlan.value(), this);
    return;
  }
  ZYL_TRACE(corvaneTraceHandle(), 8, "ipIntfStatusSm already created for vlan {}", vlan);
  // An entry that was replaced never changes again.
  const bool replaced = machine->ipIntfStatus() != ipStatus()->ipIntfStatus(machine->intfId());
  if (replaced) machine->ipIntfStatusIs(status);
}

void AgentSm::leaveVlan(Umbric::IntfId intfId, Bridging::VlanIdOrNone vlan) {
  const auto machine = ipIntfStatusSm(vlan.value());
  // If the machine watches another interface of the VLAN, this departure does not concern it.
  if (!machine || machine->intfId() != intfId) return;
  for (const Umbric::IntfId heir : ipIntfHolders_.of(vlan)) {
    // A holder whose status has been deleted cannot take over. The first one that still has a
    // status does, and the machine lives on.
    if (const auto status = ipStatus()->ipIntfStatus(heir)) return machine->ipIntfStatusIs(status);
  }
  // Chooses only the trace text: the interface still has its status and moved away, or the status
  // itself is gone.
  if (ipStatus()->ipIntfStatusHas(intfId)) {
    ZYL_TRACE(corvaneTraceHandle(), 8, "Del ipIntfStatusSm for intf{}", intfId);
  } else {
    ZYL_TRACE(corvaneTraceHandle(), 8, "Del ipIntfStatusSm for vlan{}", vlan);
  }
  // The machine is told before it is deleted, while it can still be found in the collection.
  machine->doPrepareToDie();
  ipIntfStatusSmDel(vlan.value());
}

/// An agent that stops leaves its entries behind, so that a restart does not disturb PIM.
void AgentSm::dropUnownedPimEntries() {
  // May be absent even when the other inputs are there, and then there is nothing to clean up.
  const auto pimEnabled = sysStatus()->pimEnabled();
  if (!pimEnabled) return;
  for (const auto& [vlanId, _] : pimEnabled->pimVlanEnabledIterator()) {
    if (!ipIntfStatusSmHas(vlanId.value())) pimEnabled->pimVlanEnabledDel(vlanId);
  }
}

// Checks both directions: a VLAN with an IP interface has a machine, and a PIM entry has one too.
// It changes nothing.
void AgentSm::verifyIpInterfaces() const {
  // What was there before the agent has no machine until doInit.
  if (!initialized() || !hasIpInputs()) return;
  for (const auto& [intfId, _] : ipStatus()->ipIntfStatusIterator()) {
    const Bridging::VlanIdOrNone vlan = intfVlanIdTable()->intfIdToVlanId(intfId);
    // Interfaces without a VLAN have no machine to check.
    if (vlan.isNull()) continue;
    const auto machine = ipIntfStatusSm(vlan.value());
    ZYL_INVARIANT(machine, "ipIntfStatusSm( vlanId )");
    machine->doVerify();
  }
  if (!sysStatus()->pimEnabled()) return;
  for (const auto& [vlanId, _] : sysStatus()->pimEnabled()->pimVlanEnabledIterator()) {
    // Holds because dropUnownedPimEntries removes the entries that no machine stands behind.
    ZYL_INVARIANT(ipIntfStatusSmHas(vlanId.value()), "ipIntfStatusSm( iter.key() )");
  }
}

}  // namespace Hardware::Sand
