/*
 * Turns changes in the TESK and VRRP group configuration into calls on the configuration reactor.
 * A group watcher reduces its addresses to one question per address family, whether there are any,
 * and adds or removes the matching virtual MAC in the reactor. The TESK watcher stores nothing
 * there and only has the conflicts checked again. Both hold back on deletion when the reactor is
 * gone or ignores deletions.
 */
#include "routing/Traces.h"
#include "routing/VrrpConfig.gen.h"

namespace Hardware::Sand {
namespace {

using TeskWatcher = AradVirtualRmacConfigReactor::ZylTeskConfig;
using GroupWatcher = AradVirtualRmacConfigReactor::ZylVrrpVirtualRouterConfig;

// A missing reactor counts as ignoring, so a caller that gets false may use the reactor without
// another null check.
bool deletionIgnored(const Zyl::Ptr<AradVirtualRmacConfigReactor>& reactor) {
  return !reactor || reactor->ignoresDeletion();
}

}  // namespace

void TeskWatcher::handleInitialized() { initializedIs(true); }

void TeskWatcher::handleTeskVirtualMac() {
  const auto reactor = vrcSm();
  if (!reactor || !config()) return;
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " virtualMac={}", config()->virtualMac());
  reactor->doMaybeLog(/*vrrpConfigChanged=*/false);
}

void TeskWatcher::handleDeletion() {
  const bool ignored = deletionIgnored(vrcSm());
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " ignoreDeletion={}", ignored);
  if (!ignored) vrcSm()->doMaybeLog(/*vrrpConfigChanged=*/false);
}

void GroupWatcher::handleInitialized() {
  initializedIs(true);
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8);
  // Interface and reactor must be in place before the handlers below run: familyEnabledIs builds
  // its key from the one and does nothing without the other.
  if (const auto parent = zylVrrpIntfConfig()) {
    intfIdIs(parent->intfId());
    vrcSmIs(parent->vrcSm());
  }
  // Addresses that were configured before this watcher started are picked up here.
  handlePrimaryAddr();
  handleVrrpSecondaryAddrs();
  handleVrrpIp6Addrs();
}

void GroupWatcher::handlePrimaryAddr() {
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8);
  handleVrrpIp4MaybeEnabled();
}

void GroupWatcher::handleVrrpSecondaryAddrs() {
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8);
  handleVrrpIp4MaybeEnabled();
}

void GroupWatcher::handleVrrpSecondaryAddrs(Umbric::IpAddr addr) {
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " addr={}", addr);
  // The address serves only the trace. The family is judged as a whole, so losing one of two
  // secondary addresses leaves it enabled.
  handleVrrpIp4MaybeEnabled();
}

void GroupWatcher::handleVrrpIp6Addrs() {
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8);
  handleVrrpIp6MaybeEnabled();
}

void GroupWatcher::handleVrrpIp6Addrs(Umbric::Ip6Addr addr) {
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " addr={}", addr);
  handleVrrpIp6MaybeEnabled();
}

void GroupWatcher::handleVrrpIp4MaybeEnabled() {
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " enabled={}", vrrpIp4Enabled());
  familyEnabledIs(Umbric::AddressFamily::ipv4, vrrpIp4Enabled());
}

void GroupWatcher::handleVrrpIp6MaybeEnabled() {
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " enabled={}", vrrpIp6Enabled());
  familyEnabledIs(Umbric::AddressFamily::ipv6, vrrpIp6Enabled());
}

void GroupWatcher::handleDeletion() {
  const bool ignored = deletionIgnored(vrcSm());
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " intfId={} vrId={} ignoreDeletion={}", intfId(), vrId(),
                  ignored);
  if (ignored) return;
  // Both families are switched off outright, whatever addresses the configuration still holds.
  familyEnabledIs(Umbric::AddressFamily::ipv4, false);
  familyEnabledIs(Umbric::AddressFamily::ipv6, false);
}

void GroupWatcher::familyEnabledIs(Umbric::AddressFamily family, bool enabled) {
  const auto reactor = vrcSm();
  if (!reactor || !config()) return;
  // The MAC depends on the group and the family, so a group with both families has two entries on
  // its interface.
  const Routing::Fhrp::VirtualRouterMac vrMac(intfId(), getVirtualMacAddress(vrId(), family));
  if (enabled) {
    reactor->vrrpVirtualMacIs(vrMac, true);
  } else {
    reactor->vrrpVirtualMacDel(vrMac);
  }
}

bool GroupWatcher::vrrpIp4Enabled() const {
  // A secondary address is enough, even with no primary one.
  return config() && (!config()->primaryAddr().isZero() || config()->secondaryAddrsCount() > 0);
}

bool GroupWatcher::vrrpIp6Enabled() const { return config() && config()->ip6AddrsCount() > 0; }

}  // namespace Hardware::Sand
