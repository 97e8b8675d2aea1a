#include "driver/Driver.h"
#include "routing/RoutedPortRepair.h"
#include "routing/RoutedPorts.gen.h"
#include "routing/Traces.h"
#include "types/SandDma.gen.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

bool isPhysicalOrLag(Umbric::IntfId intfId) {
  return Umbric::EthIntfId::isEthIntfId(intfId) ||
         Umbric::PortChannelIntfId::isPortChannelIntfId(intfId);
}

bool canBeRoutedPort(Umbric::IntfId intfId) {
  return Umbric::SubIntfId::isSubIntfId(intfId) || isPhysicalOrLag(intfId);
}

}  // namespace

void RoutingSandDmaSm::handleInitialized() {
  ROUTING_TRACE_ENTRY();
  if (const auto table = intfVlanIdTable()) {
    for (const auto& [intfId, _] : table->internalVlanIdIterator()) handleInternalVlanId(intfId);
    inheritedVlans_ = repairRoutedPorts(*table);
  }
  startVirtualRouterMac();
  startPeerRouterMac();
  initializedIs(true);
}

// Another table, or the same one again, may hold anything: the interfaces that this machine has
// routed must let go of what the table no longer gives them, and the table's own be routed.
void RoutingSandDmaSm::handleInternalVlanId() {
  ROUTING_TRACE_ENTRY();
  if (!intfVlanIdTable()) return;
  for (const auto& [intfId, _] : internalVlanIdIterator()) handleInternalVlanId(intfId);
  for (const auto& [intfId, _] : intfVlanIdTable()->internalVlanIdIterator()) {
    handleInternalVlanId(intfId);
  }
}

void RoutingSandDmaSm::handleInternalVlanId(Umbric::IntfId intfId) {
  ROUTING_TRACE_ENTRY();
  if (!intfVlanIdTable()) return;
  const Bridging::VlanIdOrNone oldVlan = internalVlanId(intfId);
  const Bridging::VlanIdOrNone newVlan = intfVlanIdTable()->internalVlanId(intfId);
  ZYL_TRACE(routingTraceHandle(), 7, "handleInternalVlanId oldVlanId={} newVlanId={}", oldVlan,
            newVlan);
  if (newVlan == oldVlan) return;

  // The new VLAN comes first, so that a port that moves is never without one.
  if (newVlan.isNull()) {
    internalVlanIdDel(intfId);
  } else {
    internalVlanIdIs(intfId, newVlan);
    addRoutedPort(intfId, newVlan.value());
  }
  if (!oldVlan.isNull()) removeRoutedPort(intfId, oldVlan.value());
}

/// Such a port-channel gets its routed port from its LAG status machine, once the device exists.
bool RoutingSandDmaSm::awaitsSwitchPort(Umbric::IntfId intfId) const {
  if (!Umbric::PortChannelIntfId::isPortChannelIntfId(intfId)) return false;
  return !sandDmaStatus() || !sandDmaStatus()->switchPort(intfNameToDeviceName(intfId)).created();
}

void RoutingSandDmaSm::addRoutedPort(Umbric::IntfId intfId, U32 vlanId) {
  if (!canBeRoutedPort(intfId) || awaitsSwitchPort(intfId)) return;
  sandDmaConfig()->routedPortIs(
      SandDmaConfig::RoutedPort(intfNameToDeviceName(intfId), vlanId, intfId));
}

void RoutingSandDmaSm::removeRoutedPort(Umbric::IntfId intfId, U32 vlanId) {
  const bool inherited = inheritedVlans_.erase(vlanId);
  if (!sandDmaConfig()->routedPortHas(vlanId)) {
    // A port-channel that still awaits its switch port has no entry whose going would unbind it.
    if (inherited) SAND_DMA_CALL(routingTraceHandle(), sandDmaRoutedPortSet("", vlanId));
  } else if (sandDmaConfig()->routedPort(vlanId).intfId() == intfId) {
    // Otherwise the table has given the VLAN to another interface already.
    sandDmaConfig()->routedPortDel(vlanId);
  }
}

void RoutingSandDmaSm::handleVirtualRouterMac() {
  ROUTING_TRACE_ENTRY();
  if (vrMacStatus()) sandDmaConfig()->virtualMacIs(vrMacStatus()->teskVirtualMac());
}

void RoutingSandDmaSm::handlePeerMacRouting() {
  ROUTING_TRACE_ENTRY();
  const bool enabled = Mlag::isPeerMacRoutingStatusEnabled(mlagStatus());
  sandDmaConfig()->peerRouterMacIs(enabled ? mlagStatus()->peerMacAddr() : Umbric::EthAddr());
}

// The driver outlives the agent and cannot be read back. A MAC that the configuration holds already
// tells the DMA machine nothing, yet an earlier agent may have left another one in the driver.
void RoutingSandDmaSm::startVirtualRouterMac() {
  const Umbric::EthAddr held = sandDmaConfig()->virtualMac();
  handleVirtualRouterMac();
  if (vrMacStatus() && sandDmaConfig()->virtualMac() == held) {
    SAND_DMA_CALL(routingTraceHandle(), sandDmaVirtualMacSet(held));
  }
}

void RoutingSandDmaSm::startPeerRouterMac() {
  const Umbric::EthAddr held = sandDmaConfig()->peerRouterMac();
  handlePeerMacRouting();
  if (sandDmaConfig()->peerRouterMac() == held) {
    SAND_DMA_CALL(routingTraceHandle(), sandDmaPeerRouterMacSet(held));
  }
}

void RoutingSandDmaSm::doVerify() {
  ROUTING_TRACE_ENTRY();
  Zyl::verificationPass([&] {
    ZYL_VERIFY(initialized());
    verifyVirtualMac();
    verifyRoutedPorts();
  });
}

void RoutingSandDmaSm::verifyVirtualMac() const {
  if (!vrMacStatus()) return;
  const Umbric::EthAddr vmacCorrect = vrMacStatus()->teskVirtualMac();
  const Umbric::EthAddr vmacSet = sandDmaConfig()->virtualMac();
  ZYL_VERIFY(vmacCorrect == vmacSet);
}

void RoutingSandDmaSm::verifyRoutedPorts() const {
  if (!intfVlanIdTable()) return;
  for (const auto& [intfId, tableVlan] : intfVlanIdTable()->internalVlanIdIterator()) {
    if (tableVlan.isNull()) continue;
    const Zyl::String8 deviceNameCorrect = intfNameToDeviceName(intfId);
    const U32 vlanIdCorrect = internalVlanId(intfId).value();
    const Zyl::String8 deviceNameSet = sandDmaConfig()->routedPort(vlanIdCorrect).devName();
    ZYL_TRACE(routingTraceHandle(), 2, "deviceNameCorrect={}, vlanIdCorrect={}, deviceNameSet={}",
              deviceNameCorrect, vlanIdCorrect, deviceNameSet);
    if (awaitsSwitchPort(intfId)) return;
    if (isPhysicalOrLag(intfId)) ZYL_VERIFY(deviceNameCorrect == deviceNameSet);
  }
}

}  // namespace Hardware::Sand
