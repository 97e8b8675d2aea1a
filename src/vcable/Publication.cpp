#include <unordered_set>

#include "driver/Driver.h"
#include "vcable/Common.h"
#include "vcable/LocalEntities.gen.h"
#include "vcable/VtSm.gen.h"

// From what the hardware holds to the published status.

namespace Hardware::Sand {
namespace {

/// The TPID that every slice reports: 0 without slices, and nothing while they disagree.
std::optional<U16> agreedTpid(const VcableSliceAggStatus& reports) {
  std::optional<U16> first;
  for (const auto& [_, tpid] : reports.tpidIterator()) {
    if (!first) {
      ZYL_TRACE(vcableTraceHandle(), 8, "VcableVtSm::handleTpid tpid={}", tpid);
      first = tpid;
    }
    if (tpid != *first) return std::nullopt;
  }
  return first.value_or(0);
}

}  // namespace

void VcableVtSm::handleTpid(const Zyl::String& slice) {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableVtSm::handleTpid {}", slice);
  settleTpid();
}

/// The slices may have taken a new TPID while no agent ran: no report will change again to tell the
/// driver, and a start that reset the published one would leave it at 0.
void VcableVtSm::settleTpid() {
  if (!aggStatus()) return;
  const std::optional<U16> tpid = agreedTpid(*aggStatus());
  if (!tpid) return;
  ZYL_TRACE(vcableTraceHandle(), 5, "VcableVtSm::handleTpid set tpid to be {}", *tpid);
  status()->tpidIs(*tpid);
  SAND_DMA_CALL(vcableTraceHandle(), sandDmaVcableSetProto(*tpid));
}

void VcableVtSm::handleDefaultEve() {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableVtSm::handleDefaultEve");
  if (!vtStatus()) return;
  for (const auto& [intfId, _] : vtStatus()->defaultEveIterator()) handleDefaultEve(intfId);
}

void VcableVtSm::handleDefaultEve(Umbric::IntfId intfId) {
  const VcableTunnel tunnel = vcableIntfToTunnel(intfId);
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableVtSm::handleDefaultEve {} {}", intfId, tunnel);
  if (!tunnel) return;
  handleP2pTunnel(tunnel);
}

void VcableVtSm::handleP2pTunnel() {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableVtSm::handleP2pTunnel");
  if (!vtStatus()) return;
  for (const auto& [tunnel, _] : vtStatus()->p2pTunnelIterator()) handleP2pTunnel(tunnel);
}

void VcableVtSm::handleP2pTunnel(const VcableTunnel& tunnel) {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableVtSm::handleP2pTunnel {}", tunnel);
  if (!vtStatus()) return;
  const VcableTunnel requested = vcableIntfToTunnel(tunnel.vcableIntfId());
  if (isProgrammed(tunnel)) {
    publish(tunnel);
  } else if (isProgrammed(requested)) {
    // The tunnel was replaced, and its successor carries the interface already.
    if (requested.muxIntfId() != tunnel.muxIntfId()) leaveGroup(tunnel);
    publish(requested);
  } else {
    unpublish(tunnel);
  }
}

bool VcableVtSm::isProgrammed(const VcableTunnel& tunnel) const {
  return vtStatus()->p2pTunnel(tunnel) && vtStatus()->defaultEveHas(tunnel.vcableIntfId());
}

void VcableVtSm::publish(const VcableTunnel& tunnel) {
  const auto group = status()->groupsIs(tunnel.muxIntfId());
  ZYL_TRACE(vcableTraceHandle(), 5, "{} added into {}", memberOf(tunnel), tunnel.muxIntfId());
  group->vcableIntfIs(memberOf(tunnel));
  vcableDevs()->vcableDevIs(intfDeviceName(tunnel.vcableIntfId()), true);
  status()->vcableEnabledIs(tunnel.vcableIntfId(), true);
}

void VcableVtSm::unpublish(const VcableTunnel& tunnel) {
  if (!leaveGroup(tunnel)) return;
  vcableDevs()->vcableDevDel(intfDeviceName(tunnel.vcableIntfId()));
  status()->vcableEnabledDel(tunnel.vcableIntfId());
}

/// False when no group is published for the tunnel's mux interface.
bool VcableVtSm::leaveGroup(const VcableTunnel& tunnel) {
  const Umbric::IntfId muxIntf = tunnel.muxIntfId();
  const auto group = status()->groups(muxIntf);
  if (!group) {
    ZYL_TRACE(vcableTraceHandle(), 5, "no group found in status for muxIntf: {}", muxIntf);
    return false;
  }
  ZYL_TRACE(vcableTraceHandle(), 5, "{} deleted from {}", tunnel.vcableIntfId(), muxIntf);
  group->vcableIntfDel(tunnel.vcableIntfId());
  if (group->vcableIntfCount() == 0) status()->groupsDel(muxIntf);
  return true;
}

/// The translations of a published interface may have gone while no machine watched them, as when
/// the last agent withdrew them and stopped before they were unprogrammed. No change will come for
/// them, and the publication would stay for good. An interface that another group still carries
/// leaves only the group that lost it. Every programmed tunnel has just been published under its
/// own tag, so a member's tag finds the tunnel that carries it.
void VcableVtSm::withdrawUnprogrammed() {
  if (!vtStatus()) return;
  std::vector<VcableTunnel> stale;
  std::unordered_set<Umbric::IntfId> carried;
  for (const auto& [muxIntf, group] : status()->groupsIterator()) {
    for (const auto& [intf, member] : group->vcableIntfIterator()) {
      const VcableTunnel tunnel(muxIntf, member.tag(), intf);
      if (isProgrammed(tunnel)) {
        carried.insert(intf);
      } else {
        stale.push_back(tunnel);
      }
    }
  }
  for (const VcableTunnel& tunnel : stale) {
    if (carried.contains(tunnel.vcableIntfId())) {
      leaveGroup(tunnel);
    } else {
      unpublish(tunnel);
    }
  }
}

}  // namespace Hardware::Sand
