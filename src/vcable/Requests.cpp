#include "vcable/Common.h"
#include "vcable/LocalEntities.gen.h"
#include "vcable/VtSm.gen.h"

// From the slices' reports to the translation requests.

namespace Hardware::Sand {

using Umbric::IntfId;

void VcableVtSm::handleInitialized() {
  ZYL_TRACE_ENTRY(vcableTraceHandle(), 8);
  handleMuxIntf();
  handleVcableIntf();
  removeLeftoverRequests();
  handleP2pTunnel();
  withdrawUnprogrammed();
  settleTpid();
}

/// Every tunnel that is still wanted has just been requested again. Any other would stay for good,
/// as this machine withdraws only what it has on record.
void VcableVtSm::removeLeftoverRequests() {
  if (!aggStatus()) return;
  for (const auto& [intf, _] : vtConfig()->defaultEveIterator()) {
    if (!aggStatus()->vcableIntfHas(intf)) vtConfig()->defaultEveDel(intf);
  }
  for (const auto& [tunnel, _] : vtConfig()->p2pTunnelIterator()) {
    if (tunnel != vcableIntfToTunnel(tunnel.vcableIntfId())) vtConfig()->p2pTunnelDel(tunnel);
  }
}

void VcableVtSm::handleVcableIntf() {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableVtSm::handleVcableIntf");
  if (!aggStatus()) return;
  for (const auto& [intf, _] : aggStatus()->vcableIntfIterator()) handleVcableIntf(intf);
}

void VcableVtSm::handleVcableIntf(IntfId intf) {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableVtSm::handleVcableIntf {}", intf);
  if (!aggStatus() || !localMap()) return;
  const VirtualCable::VcableIntf reported = aggStatus()->vcableIntf(intf);
  if (!reported) {
    vtConfig()->defaultEveDel(intf);
    withdrawTunnel(intf);
    return;
  }

  const VcableTunnel tunnel = localMap()->tunnel(intf);
  if (!tunnel) return;
  vtConfig()->defaultEveIs(reported);
  if (aggStatus()->muxIntf(tunnel.muxIntfId())) {
    requestTunnel(tunnel);
  } else {
    withdrawTunnel(intf);
  }
}

/// A changed tunnel waits for the slice's report. But an interface that moves to another mux
/// interface and keeps its tag looks the same to its slice, and no report will come.
void VcableVtSm::handleTunnel(IntfId intf) {
  const VcableTunnel tunnel = localMap()->tunnel(intf);
  if (!tunnel || !aggStatus()) return;
  if (aggStatus()->vcableIntf(intf) == memberOf(tunnel)) handleVcableIntf(intf);
}

/// The new request precedes the end of the old one, so that the interface need never be without
/// one.
void VcableVtSm::requestTunnel(const VcableTunnel& tunnel) {
  const VcableTunnel former = vcableIntfToTunnel(tunnel.vcableIntfId());
  vtConfig()->p2pTunnelIs(tunnel, true);
  vcableIntfToTunnelIs(tunnel);
  if (!former || former == tunnel) return;
  vtConfig()->p2pTunnelDel(former);
}

void VcableVtSm::withdrawTunnel(IntfId intf) {
  if (!vcableIntfToTunnelHas(intf)) return;
  vtConfig()->p2pTunnelDel(vcableIntfToTunnel(intf));
  vcableIntfToTunnelDel(intf);
}

void VcableVtSm::handleMuxIntf() {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableVtSm::handleMuxIntf");
  if (!aggStatus()) return;
  for (const auto& [intf, _] : aggStatus()->muxIntfIterator()) handleMuxIntf(intf);
}

void VcableVtSm::handleMuxIntf(IntfId intf) {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableVtSm::handleMuxIntf {}", intf);
  if (!aggStatus() || !localMap()) return;
  if (aggStatus()->muxIntf(intf)) {
    requestTunnelsOver(intf);
  } else {
    withdrawTunnelsOver(intf);
  }
}

void VcableVtSm::requestTunnelsOver(IntfId muxIntf) {
  for (const IntfId intf : localMap()->intfsOver(muxIntf)) {
    if (aggStatus()->vcableIntfHas(intf)) handleVcableIntf(intf);
  }
}

/// Tunnels are ordered by mux interface first, so the requests over one stand together.
void VcableVtSm::withdrawTunnelsOver(IntfId muxIntf) {
  const VcableTunnel first(muxIntf, 0, IntfId());
  for (const auto& [tunnel, _] : vtConfig()->p2pTunnelIterator(first)) {
    if (tunnel.muxIntfId() != muxIntf) break;
    if (tunnel == vcableIntfToTunnel(tunnel.vcableIntfId())) withdrawTunnel(tunnel.vcableIntfId());
  }
}

}  // namespace Hardware::Sand
