/*
 * Copies the two routing switches and the virtual router MAC into the hardware status, each when
 * its source is present. Both routing handlers go on to the MAC handler once they have published.
 */
#include "routing/RouteStatus.gen.h"
#include "routing/Traces.h"

namespace Hardware::Sand {

void RoutingStatusSm::handleInitialized() {
  handleRouting();
  handleIp6Routing();
  // Needed in its own right: the handlers above reach the MAC only when their own entities exist.
  handleVirtualRouterMac();
  initializedIs(true);
}

void RoutingStatusSm::handleRouting() {
  ROUTING_TRACE_ENTRY();
  if (!routingInfo() || !hwRouteStatus()) return;
  hwRouteStatus()->routingIs(routingInfo()->routing());
  handleVirtualRouterMac();
}

void RoutingStatusSm::handleIp6Routing() {
  ROUTING_TRACE_ENTRY();
  if (!routing6Info() || !hwRoute6Status()) return;
  hwRoute6Status()->routingIs(routing6Info()->routing());
  handleVirtualRouterMac();
}

void RoutingStatusSm::handleVirtualRouterMac() {
  ROUTING_TRACE_ENTRY();
  if (!vrMacStatus()) return;
  // Whoever reacts to the new MAC must already find the one that it replaces.
  const auto published = hwVirtualRouterStatus();
  published->oldVirtualRouterMacAddressIs(published->virtualRouterMacAddress());
  published->virtualRouterMacAddressIs(vrMacStatus()->teskVirtualMac());
}

}  // namespace Hardware::Sand
