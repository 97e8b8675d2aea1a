#include "bridging/LagDevices.h"
#include "bridging/LagStatusCollection.gen.h"
#include "bridging/Topology.gen.h"
#include "bridging/Traces.h"
#include "driver/Driver.h"
#include "entities/IntfVlanId.gen.h"
#include "entities/SandLag.gen.h"
#include "types/SandDma.gen.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

const char* lagModeName(FapType fapType) {
  switch (fapType) {
    case FapType::petraA:
      return "Petra-";
    case FapType::arad:
      return "Arad-";
    case FapType::jericho:
      return "Jericho-";
    default:
      throw Zyl::RangeException(Zyl::format("there is no LAG mode for the chip kind {}", fapType));
  }
}

void setLagMode(const Status& status) {
  const FapType fapType = status.oldestFapInSystem();
  const Zyl::String mode =
      Zyl::format("{}{}x{}", lagModeName(fapType), status.maxLags(), status.maxMembersPerLag());
  ZYL_TRACE(lagTraceHandle(), 5, "handleInitialized Setting Sand-DMA LAG mode to{}", mode);
  const int error = SAND_DMA_CALL(
      lagTraceHandle(), sandDmaSetLagMode(status.maxLags(), status.maxMembersPerLag(), fapType));
  if (error) throw Zyl::ErrnoException(error, "the DMA driver refused the LAG mode " + mode);
}

}  // namespace

void LagStatusCollectionSm::handleInitialized() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  ZYL_INVARIANT(!initialized());
  initializedIs(true);
  if (!sandDmaProcSandDmaPresent()) throw Zyl::InternalException("the DMA driver is not present");
  ZYL_INVARIANT(sandStatus(), "sandHwStatus");
  setLagMode(*sandStatus());
  syncLagDevices(*sandDmaStatus()->getSandDmaLags(), *sandStatus());
}

Bridging::VlanIdOrNone LagStatusCollectionSm::internalVlanOf(Umbric::IntfId lag) const {
  return intfVlanIdTable() ? intfVlanIdTable()->intfIdToVlanId(lag) : Bridging::VlanIdOrNone();
}

void LagStatusCollectionSm::updateTopologies(Umbric::IntfId lag) {
  if (!tsmm()) return;
  for (const auto& [name, topology] : tsmm()->topoSmIterator()) topology->doUpdateLagSysPortId(lag);
}

void LagStatusCollectionSm::handleLagStatus(Umbric::IntfId lagName) {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " lagName={}", lagName);
  ZYL_INVARIANT(initialized());
  if (!lagStatusDir()) return;
  if (const auto status = lagStatusDir()->lagStatus(lagName)) {
    lagStatusSmIs(status, sandDmaStatus(), this, sandDmaConfig());
  } else {
    removeLag(lagName);
  }
}

/// Another directory may lack some LAGs or hold other objects under their names. A machine whose
/// entry went unseen goes as its LAG would have left, before the directory's LAGs are taken up.
void LagStatusCollectionSm::handleLagStatus() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  ZYL_INVARIANT(initialized());
  if (!lagStatusDir()) return;
  for (const auto& [lag, machine] : lagStatusSmIterator()) {
    if (lagStatusDir()->lagStatus(lag) != machine->lagStatus()) removeLag(lag);
  }
  for (const auto& [lag, _] : lagStatusDir()->lagStatusIterator()) handleLagStatus(lag);
  releaseUnseenLags();
  dropUnclaimedDevices();
}

/// A start copies the LAGs of the last agent and withdraws those it no longer places, so that the
/// topologies, which took their ports from the system status before, let go of them. A LAG whose
/// copy came and went in another directory, or before the topologies were linked, left no machine,
/// and no one else will tell them; nor of one that left uncopied while another status, or none, was
/// watched.
void LagStatusCollectionSm::releaseUnseenLags() {
  if (!tsmm() || !sandStatus()) return;
  std::set<Umbric::IntfId> lags;
  for (const auto& [_, topology] : tsmm()->topoSmIterator()) {
    for (const auto& [port, _] : topology->topoPortSmIterator()) {
      if (Umbric::PortChannelIntfId::isPortChannelIntfId(port)) lags.insert(port);
    }
  }
  for (const Umbric::IntfId lag : lags) handleUncopiedLag(lag);
}

/// The start keeps a device from before for its LAG to take up, or to remove on its way out. A LAG
/// that left while the directory was away, or another was watched, left its device behind.
void LagStatusCollectionSm::dropUnclaimedDevices() {
  if (!sandStatus()) return;
  std::set<Zyl::String8> claimed;
  for (const auto& [lag, _] : sandStatus()->lagStatusIterator()) {
    claimed.insert(intfDeviceName(lag));
  }
  for (const auto& [lag, _] : lagStatusSmIterator()) claimed.insert(intfDeviceName(lag));
  dropUnclaimedLagDevices(*sandDmaStatus()->getSandDmaLags(), claimed);
}

/// The driver finds a member by its LAG's device, so the members go before the switch port.
void LagStatusCollectionSm::removeLag(Umbric::IntfId lag) {
  const Zyl::String device = intfDeviceName(lag);
  if (const auto machine = lagStatusSm(lag)) machine->doDeleteLagMembers();
  sandDmaConfig()->switchPortDel(device);
  removeRoutedPorts(device);
  updateTopologies(lag);
  lagStatusSmDel(lag);
}

/// The routing machine may have bound the LAG on a VLAN that the table watched here does not give
/// it, while another table or none is watched. A LAG without a switch port is routed on no VLAN, so
/// every VLAN still bound to its device is let go, not only the table's.
void LagStatusCollectionSm::removeRoutedPorts(const Zyl::String& device) {
  for (const U32 vlan : sandDmaConfig()->vlansRoutedOver(device)) {
    removeRoutedPort(device, Bridging::VlanIdOrNone(vlan));
  }
}

/// The VLAN may have passed to another interface meanwhile.
void LagStatusCollectionSm::removeRoutedPort(const Zyl::String& device,
                                             Bridging::VlanIdOrNone vlan) {
  if (vlan.isNull() || sandDmaConfig()->routedPort(vlan.value()).devName() != device) return;
  sandDmaConfig()->routedPortDel(vlan.value());
}

/// The topologies read the system status, so they may have taken the port of a LAG that goes again
/// before it was copied. The directory will never tell of that one.
void LagStatusCollectionSm::handleUncopiedLag(Umbric::IntfId lag) {
  if (!sandStatus()->lagStatusHas(lag) && !lagStatusSmHas(lag)) updateTopologies(lag);
}

void LagStatusCollectionSm::handlel3SecondHopLagStatus(Umbric::IntfId lagName) {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " lagName={}", lagName);
  ZYL_INVARIANT(initialized());
  if (!sandStatus()) return;
  if (const auto status = sandStatus()->l3SecondHopLagStatus(lagName)) {
    l3SecondHopLagStatusSmIs(status, this);
  } else {
    l3SecondHopLagStatusSmDel(lagName);
  }
}

void LagStatusCollectionSm::handleInternalVlanId(Umbric::IntfId intfId) {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " intfId={}", intfId);
  ZYL_INVARIANT(initialized());
  const auto machine = lagStatusSm(intfId);
  if (!Umbric::PortChannelIntfId::isPortChannelIntfId(intfId) || !machine) return;
  const Bridging::VlanIdOrNone vlan = internalVlanOf(intfId);
  const Zyl::String device = intfDeviceName(intfId);
  ZYL_TRACE(lagTraceHandle(), 5, "intfId {} vlanId={}", intfId, vlan);
  if (sandDmaStatus()->switchPort(device).created()) {
    if (vlan.isNull()) {
      ZYL_TRACE(lagTraceHandle(), 5, "Deleting old vlanId={}", machine->internalVlanId());
    } else {
      sandDmaConfig()->routedPortIs({device, vlan.value(), intfId});
    }
  }
  // The routing machine, which also takes the old VLAN's routed port away, may watch another table
  // or none, or have let go of the LAG meanwhile: the VLAN that the LAG leaves is unbound here too.
  if (vlan != machine->internalVlanId()) removeRoutedPort(device, machine->internalVlanId());
  machine->internalVlanIdIs(vlan);
}

/// Another table may give a LAG another VLAN, or none, where this one gave it nothing to notice.
void LagStatusCollectionSm::handleInternalVlanId() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  ZYL_INVARIANT(initialized());
  if (!intfVlanIdTable()) return;
  for (const auto& [lag, _] : lagStatusSmIterator()) handleInternalVlanId(lag);
}

void LagStatusCollectionSm::handleBridgeMacAddr() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  ZYL_INVARIANT(initialized());
  rewriteSwitchPorts();
}

/// A switch port is written from the status and the bridge MAC. While either is away, a LAG's
/// switch port waits, and its members with it.
void LagStatusCollectionSm::rewriteSwitchPorts() {
  for (const auto& [lag, machine] : lagStatusSmIterator()) machine->handleLagDestId();
}

void LagStatusCollectionSm::doVerify() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  Zyl::verificationPass([&] {
    ZYL_VERIFY(initialized());
    if (!verifyRoutedPorts()) return;
    for (const auto& [lag, machine] : lagStatusSmIterator()) machine->doVerify();
  });
}

/// False at the first routed LAG that is not in the driver yet: it is too early to judge.
bool LagStatusCollectionSm::verifyRoutedPorts() const {
  if (!intfVlanIdTable()) return true;
  for (const auto& [intfId, vlan] : intfVlanIdTable()->internalVlanIdIterator()) {
    if (!Umbric::PortChannelIntfId::isPortChannelIntfId(intfId) || vlan.isNull()) continue;
    const Zyl::String deviceNameCorrect = intfDeviceName(intfId);
    const Zyl::String deviceNameSet = sandDmaConfig()->routedPort(vlan.value()).devName();
    ZYL_TRACE(lagTraceHandle(), 5, "deviceNameCorrect={} deviceNameSet={}", deviceNameCorrect,
              deviceNameSet);
    if (!sandDmaStatus()->switchPort(deviceNameCorrect).created()) return false;
    ZYL_VERIFY(deviceNameCorrect == deviceNameSet);
  }
  return true;
}

}  // namespace Hardware::Sand
