// The binding of each internal VLAN to its routed interface's device.

#include <unordered_set>

#include "driver/Driver.h"
#include "halcyr/Halcyr.h"
#include "sanddma/SandDmaSm.gen.h"
#include "types/DeviceName.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

// Binding and unbinding both end here; unbindVlan passes an empty device name with the VLAN to be
// cleared.
void programRoutedPort(const Zyl::String& devName, U32 vlanId) {
  SAND_DMA_CALL(sandDmaTraceHandle(), sandDmaRoutedPortSet(devName, vlanId));
}

void recordRoutedVlan(SandDmaLags& lags, const Zyl::String& lagName,
                      Bridging::VlanIdOrNone vlanId) {
  // A LAG whose removal the driver refused still counts as created, but its record is gone.
  if (!lags.lagDeviceHas(lagName)) return;
  // The record is a local copy, so the new VLAN takes effect only when lagDeviceIs stores it.
  LagDevice record = lags.lagDevice(lagName);
  record.routedVlanIdIs(vlanId);
  lags.lagDeviceIs(record);
}

}  // namespace

// Brings one VLAN's binding in line with its configuration entry. A port whose interface id is of
// none of the three kinds is left alone.
void SandDmaSm::handleRoutedPort(U32 vlanId) {
  HALCYR_TIMED("handleRoutedPort vlanId={}", vlanId);
  ZYL_TRACE(sandDmaTraceHandle(), 8, "handleRoutedPort vlanId={}", vlanId);
  // bindPortChannel and unbindVlan use status() without a check of their own, so it must be
  // present here.
  if (!config() || !status()) return;
  const SandDmaConfig::RoutedPort port = config()->routedPort(vlanId);
  // An empty name together with VLAN 0 marks a VLAN without a routed port. The entry then holds no
  // number, so the argument is what unbindVlan gets.
  if (port.devName().empty() && port.vlanId() == 0) {
    unbindVlan(vlanId);
  } else if (Umbric::SubIntfId::isSubIntfId(port.intfId())) {
    bindSubInterface(port);
  } else if (Umbric::EthIntfId::isEthIntfId(port.intfId())) {
    bindEthernet(port);
  } else if (Umbric::PortChannelIntfId::isPortChannelIntfId(port.intfId())) {
    bindPortChannel(port);
  }
}

// A subinterface waits for its parent's kernel device, yet is programmed under its own name.
void SandDmaSm::bindSubInterface(const SandDmaConfig::RoutedPort& port) {
  const Zyl::String parent = parentDevName(port.devName());
  HALCYR_RECORD(" parentDevName for subIntf {} is:{}", port.devName(), parent);
  if (hasKernelDevice(parent)) {
    programRoutedPort(port.devName(), port.vlanId());
    return;
  }
  HALCYR_RECORD("Parent Interface of {} not yet present in Kernel; deferring routed port addition",
                port.devName());
  ZYL_TRACE(sandDmaTraceHandle(), 8,
            "handleRoutedPort Parent interface {}"
            " not yet present in kernel; deferring routed port addition",
            port.devName());
  defer(port);
}

// Unlike a subinterface, an Ethernet port waits for its own device.
void SandDmaSm::bindEthernet(const SandDmaConfig::RoutedPort& port) {
  if (hasKernelDevice(port.devName())) {
    programRoutedPort(port.devName(), port.vlanId());
    return;
  }
  HALCYR_RECORD("Interface {}not yet present in Kernel; deferring routed port addition",
                port.devName());
  ZYL_TRACE(
      sandDmaTraceHandle(), 8,
      "handleRoutedPort Interface {}not yet present in kernel; deferring routed port addition",
      port.devName());
  defer(port);
}

/// The driver makes a LAG's device itself, so there is no kernel device to wait for.
void SandDmaSm::bindPortChannel(const SandDmaConfig::RoutedPort& port) {
  // The LAG's record remembers the VLAN so that unbindVlan can find it through devicesRoutedOn. A
  // LAG not yet created has nothing to note, but the driver is told either way.
  if (status()->switchPort(port.devName()).created()) {
    recordRoutedVlan(*status()->getSandDmaLags(), port.devName(),
                     Bridging::VlanIdOrNone(port.vlanId()));
  }
  programRoutedPort(port.devName(), port.vlanId());
}

// The configuration entry is gone by now, so the LAG records and the deferred ports are searched
// by VLAN number.
void SandDmaSm::unbindVlan(U32 vlanId) {
  const auto lags = status()->getSandDmaLags();
  for (const Zyl::String& lagName : lags->devicesRoutedOn(vlanId)) {
    recordRoutedVlan(*lags, lagName, Bridging::VlanIdOrNone());
  }
  // A binding still waiting for its kernel device is dropped as well, or it could be programmed
  // later for a VLAN that is no longer routed.
  const std::vector<Zyl::String> waiting = deferredByVlan_.keys(vlanId);
  if (!waiting.empty()) deferredRoutedPortDel(waiting.front());
  programRoutedPort("", vlanId);
}

/// A failure stops the agent, so this looks at the configuration alone and never at what the driver
/// made of it.
void SandDmaSm::doVerify() {
  ZYL_TRACE_ENTRY(sandDmaTraceHandle(), 8);
  if (!config()) return;
  std::unordered_set<Zyl::String> devices(config()->routedPortCount());
  for (const auto& [vlanId, port] : config()->routedPortIterator()) {
    // The insert reports whether the name is new. If VLANs 1006 and 1007 both name one device, the
    // second insert yields false and trips the invariant.
    const bool firstVlan = devices.insert(port.devName()).second;
    ZYL_INVARIANT(firstVlan, R"(false && "Same routed device seen on multiple VLANs")");
  }
}

}  // namespace Hardware::Sand
