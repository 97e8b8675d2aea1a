// Kernel devices that come and go, and what waits for them.

#include "halcyr/Halcyr.h"
#include "sanddma/SandDmaSm.gen.h"
#include "types/DeviceName.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

// Shared with resumeLagMember, where __PRETTY_FUNCTION__ would name that method instead.
constexpr std::string_view handler =
    "void Hardware::Sand::SandDmaSm::handleInterfaceByName(Zyl::String)";

}  // namespace

void SandDmaSm::handleInterfaceByName(const Zyl::String& devName) {
  HALCYR_TIMED("handleInterfaceByName devName={}", devName);
  ZYL_TRACE(sandDmaTraceHandle(), 8, "{} devName={}", handler, devName);
  if (!config() || !kernelNetworkInfoRoot()) return;
  // A subinterface needs no handling of its own, since its deferred port is indexed under the
  // parent and resumed when the parent appears.
  if (parentDevName(devName) != devName) {
    ZYL_TRACE(sandDmaTraceHandle(), 8,
              "handleInterfaceByName Ignoring device notification for subinterface {}", devName);
  } else if (hasKernelDevice(devName)) {
    resumeLagMember(devName);
    resumeRoutedPorts(devName);
  } else {
    suspendRoutedPorts(devName);
  }
}

bool SandDmaSm::hasKernelDevice(const Zyl::String& devName) const {
  const auto kernel = kernelNetworkInfoRoot();
  // The root is tested again because addLagMember calls this without having looked at it; without
  // a root, a member is deferred as if its device were missing.
  return kernel && kernel->interfaceByNameHas(devName);
}

void SandDmaSm::resumeLagMember(const Zyl::String& devName) {
  if (!deferredLagMember(devName)) return;
  // The mark is dropped before the member is handled, so one that has left the configuration does
  // not stay deferred. Should the device be gone again, addLagMember sets a new mark.
  deferredLagMemberDel(devName);
  if (!config()->lagMemberHas(devName)) return;
  const Zyl::String lag = config()->lagMember(devName).lagName();
  ZYL_TRACE(sandDmaTraceHandle(), 8, "{} processing deferred member {} for lag {}", handler,
            devName, lag);
  HALCYR_RECORD("handleInterfaceByName processing deferred member {} for lag {}", devName, lag);
  handleLagMember(devName);
}

void SandDmaSm::resumeRoutedPorts(const Zyl::String& devName) {
  for (const Zyl::String& waiting : deferredByParent_.keys(devName)) {
    // An entry that an earlier turn of this loop has dropped reads as VLAN 0 too.
    const U32 vlanId = deferredRoutedPort(waiting).vlanId();
    if (vlanId == 0) continue;
    HALCYR_TIMED("Deferred routed port added for interface {}", devName);
    ZYL_TRACE(sandDmaTraceHandle(), 8,
              "handleInterfaceByName Deferred routed port added for interface {}", devName);
    handleRoutedPort(vlanId);
    deferredRoutedPortDel(waiting);
  }
}

/// The driver is not told; it is given the ports again when their device is back.
void SandDmaSm::suspendRoutedPorts(const Zyl::String& devName) {
  for (const U32 vlanId : config()->vlansRoutedOver(devName)) {
    HALCYR_TIMED("Interface {} deleted. Moving back to deferred list", devName);
    ZYL_TRACE(sandDmaTraceHandle(), 8,
              "handleInterfaceByNameInterface {} deleted. Moving back to deferred list", devName);
    // The port stays in the configuration; the deferred entry holds just the device name and VLAN
    // needed to find it later.
    defer(config()->routedPort(vlanId));
  }
}

void SandDmaSm::defer(const SandDmaConfig::RoutedPort& port) {
  deferredRoutedPortIs(DeferredRoutedPort(port.devName(), port.vlanId()));
}

// Keeps both indexes in step with the deferred table and must run after an entry changes, as it
// reads the new state. A device that is its own parent is filed under its own name, so
// resumeRoutedPorts finds it by the same lookup as its subinterfaces.
void SandDmaSm::reindexDeferred(const Zyl::String& devName) {
  if (deferredRoutedPortHas(devName)) {
    deferredByParent_.put(devName, parentDevName(devName));
    deferredByVlan_.put(devName, deferredRoutedPort(devName).vlanId());
  } else {
    deferredByParent_.erase(devName);
    deferredByVlan_.erase(devName);
  }
}

}  // namespace Hardware::Sand
