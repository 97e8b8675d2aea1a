/*
 * Decides which of the VRRP MACs that the routing status asks for are programmed and which are
 * left out. Programmed MACs share one prefix, that of the smallest MAC asked for; the others are
 * published as left out, by MAC and by group id. While TESK or Mlag peer MAC routing is active,
 * VRRP gives way entirely. Single arrivals and departures are handled in place where the prefix
 * stays valid, and otherwise reprogramVrrp rebuilds everything from the status.
 */
#include "driver/Helpers.h"
#include "entities/SandRouting.gen.h"
#include "routing/Traces.h"
#include "routing/VrrpMessages.h"
#include "routing/VrrpStatus.gen.h"

namespace Hardware::Sand {
namespace {

using Routing::Fhrp::VirtualRouterMac;
using Routing::Fhrp::VrId;

// The last byte of a VRRP MAC is the group id by the protocol's definition, so a MAC ending in
// 0x0a belongs to group 10.
VrId groupOf(const VirtualRouterMac& vrMac) { return VrId(vrMac.mac().bytes().back()); }

/// One group id can be in use on many interfaces, and in both address families.
bool anotherOfGroupIsLeftOut(const VirtualMacsStatus& status, const VirtualRouterMac& vrMac) {
  // The MAC itself has to be skipped, because unlist asks while its entry is still in the list.
  for (const auto& [other, leftOut] : status.unprogrammedVirtualRouterMacIterator()) {
    if (leftOut && other != vrMac && groupOf(other) == groupOf(vrMac)) return true;
  }
  return false;
}

/// Only an entry that holds true is a MAC that the routing status asks for.
bool anyMacPresent(const Routing::Fhrp::VirtualRouterMacStatus& status) {
  for (const auto& [_, present] : status.vrrpVirtualMacIterator()) {
    if (present) return true;
  }
  return false;
}

}  // namespace

void AradVirtualRmacStatusReactor::handleInitialized() {
  initializedIs(true);
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8);
  adoptVrMacStatus();
}

void AradVirtualRmacStatusReactor::handleVrMacStatus() {
  if (!vrMacStatus()) return;
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8);
  // The MACs that the last status asked for are no concern of this one: what is programmed and left
  // out is decided afresh, as at the start.
  programmedVirtualRouterMacDelAll();
  // Zero stands for no prefix, so the first MAC adopted sets a new one instead of being measured
  // against the old status.
  virtualRouterMacMsbIs(Umbric::EthAddr());
  adoptVrMacStatus();
}

/// Settles what is left out and programmed from the status alone.
void AradVirtualRmacStatusReactor::adoptVrMacStatus() {
  const auto status = vrMacStatus();
  if (!status) return;
  for (const auto& [vrMac, _] : virtualMacsStatus()->unprogrammedVirtualRouterMacIterator()) {
    // A MAC that is still wanted stays listed, which keeps it from being logged a second time if
    // it is left out again.
    if (status->vrrpVirtualMac(vrMac)) continue;
    unlist(vrMac, VRRP_UNPROGRAMMED_ADDRESS_NO_LONGER_CONFIGURED);
  }
  for (const auto& [vrMac, _] : status->vrrpVirtualMacIterator()) handleVrrpVirtualMac(vrMac);
  // The rebuild also settles what was left out before and now fits.
  handleTeskVirtualMac();
}

void AradVirtualRmacStatusReactor::handleVrrpVirtualMac(const VirtualRouterMac& vrMac) {
  if (!vrMacStatus()) return;
  const bool add = vrMacStatus()->vrrpVirtualMac(vrMac);
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " vrMac={} add={}", vrMac, add);
  if (add) {
    addMac(vrMac);
  } else {
    removeMac(vrMac);
  }
}

void AradVirtualRmacStatusReactor::addMac(const VirtualRouterMac& vrMac) {
  // Leaves before the prefix is touched, since no MAC may claim one while a rival is active.
  if (vrrpDisplaced()) return doAddAndLogUnprogrammedVirtualMac(vrMac);
  if (virtualRouterMacMsb().isZero()) virtualRouterMacMsbIs(maskAwayAradLsbOfMac(vrMac.mac()));

  // The smallest MAC wins, so that the outcome does not depend on the order of arrival.
  if (fits(vrMac)) {
    programmedVirtualRouterMacIs(vrMac, true);
  } else if (vrMac.mac() < virtualRouterMacMsb()) {
    // Say the prefix ends in 0x08. A MAC ending in 0x07 does not fit and is smaller, so all is
    // rebuilt around its prefix, ending in 0x00, and the earlier MACs are left out. One ending in
    // 0x10 is larger and is itself left out.
    reprogramVrrp();
  } else {
    doAddAndLogUnprogrammedVirtualMac(vrMac);
  }
}

void AradVirtualRmacStatusReactor::removeMac(const VirtualRouterMac& vrMac) {
  if (isLeftOut(vrMac)) {
    unlist(vrMac, VRRP_UNPROGRAMMED_ADDRESS_NO_LONGER_CONFIGURED);
  } else if (programmedVirtualRouterMac(vrMac)) {
    programmedVirtualRouterMacDel(vrMac);
    // As long as one programmed MAC remains, the prefix still holds. Once the last has gone, MACs
    // that were left out may fit a new prefix, or the prefix must return to zero.
    if (programmedVirtualRouterMacCount() == 0) reprogramVrrp();
  }
}

void AradVirtualRmacStatusReactor::handleTeskVirtualMac() {
  if (!vrMacStatus()) return;
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " teskVirtualMac={}", vrMacStatus()->teskVirtualMac());
  doUpdateVirtualMacs();
}

void AradVirtualRmacStatusReactor::handleMlagPeerMacRouting() {
  if (!mlagStatus()) return;
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " peerMacAddr={}", mlagStatus()->peerMacAddr());
  doUpdateVirtualMacs();
}

void AradVirtualRmacStatusReactor::doUpdateVirtualMacs() {
  if (vrrpDisplaced()) {
    // The prefix must be zeroed first: clearAllIncompatibleRouterMacs then keeps nothing and moves
    // all programmed MACs to the left-out list.
    virtualRouterMacMsbIs(Umbric::EthAddr());
    clearAllIncompatibleRouterMacs();
  } else {
    reprogramVrrp();
  }
}

void AradVirtualRmacStatusReactor::reprogramVrrp() {
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8);
  const auto status = vrMacStatus();
  if (!status || vrrpDisplaced()) return;
  // With nothing asked for, the prefix is given up so that the next MAC can choose its own.
  if (!anyMacPresent(*status)) return virtualRouterMacMsbIs(Umbric::EthAddr());

  const VirtualRouterMac smallest = getSmallestVrrpMac();
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " smallest mac is: {}", smallest);
  virtualRouterMacMsbIs(maskAwayAradLsbOfMac(smallest.mac()));
  // MACs of the old prefix go before those of the new one come, so the programmed set never mixes
  // two prefixes.
  clearAllIncompatibleRouterMacs();
  for (const auto& [vrMac, present] : status->vrrpVirtualMacIterator()) {
    if (!present) continue;
    if (fits(vrMac)) {
      // Only a MAC that was listed has recovered; one that is new or stayed programmed is not
      // announced.
      if (isLeftOut(vrMac)) unlist(vrMac, VRRP_ADDRESS_RECOVERED);
      programmedVirtualRouterMacIs(vrMac, true);
    } else {
      doAddAndLogUnprogrammedVirtualMac(vrMac);
    }
  }
}

void AradVirtualRmacStatusReactor::clearAllIncompatibleRouterMacs() {
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8);
  for (const auto& [vrMac, _] : programmedVirtualRouterMacIterator()) {
    if (!virtualRouterMacMsb().isZero() && fits(vrMac)) continue;
    programmedVirtualRouterMacDel(vrMac);
    doAddAndLogUnprogrammedVirtualMac(vrMac);
  }
}

void AradVirtualRmacStatusReactor::doAddAndLogUnprogrammedVirtualMac(
    const VirtualRouterMac& vrMac) {
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " vrMac={}", vrMac);
  // A MAC is logged once for its whole stay on the list, even if the reason for it changes
  // meanwhile.
  if (isLeftOut(vrMac)) return;
  if (teskConfigured()) {
    Zyl::log(VRRP_INCOMPATIBLE_WITH_TESK, vrMac.mac(), vrMac.intfId());
  } else if (Mlag::isPeerMacRoutingStatusEnabled(mlagStatus())) {
    Zyl::log(VRRP_INCOMPATIBLE_WITH_MLAG_PEER_MAC, vrMac.mac(), vrMac.intfId());
  } else {
    Zyl::log(VRRP_ADDRESS_INCOMPATIBLE, vrMac.mac(), vrMac.intfId(), virtualRouterMacMsb());
  }
  // This list knows only group ids, so several left-out MACs of one group share a single entry.
  fhrpHwStatus()->vrrpUnprogrammedVrIdIs(groupOf(vrMac), true);
  virtualMacsStatus()->unprogrammedVirtualRouterMacIs(vrMac, true);
}

/// Takes a MAC off the published lists of what is left out.
void AradVirtualRmacStatusReactor::unlist(const VirtualRouterMac& vrMac,
                                          const Zyl::LogHandle& reason) {
  Zyl::log(reason, vrMac.mac(), vrMac.intfId());
  // With group 10 left out on two interfaces, taking off the first keeps id 10 published, and
  // taking off the second removes it.
  if (!anotherOfGroupIsLeftOut(*virtualMacsStatus(), vrMac)) {
    fhrpHwStatus()->vrrpUnprogrammedVrIdDel(groupOf(vrMac));
  }
  virtualMacsStatus()->unprogrammedVirtualRouterMacDel(vrMac);
}

// Equal MACs on several interfaces yield the same prefix, so it does not matter which is returned.
// If none is present the result is a default value, hence the check in reprogramVrrp beforehand.
VirtualRouterMac AradVirtualRmacStatusReactor::getSmallestVrrpMac() const {
  if (!vrMacStatus()) return {};
  std::optional<VirtualRouterMac> smallest;
  for (const auto& [vrMac, present] : vrMacStatus()->vrrpVirtualMacIterator()) {
    if (present && (!smallest || vrMac.mac() < smallest->mac())) smallest = vrMac;
  }
  return smallest.value_or(VirtualRouterMac());
}

// Judged by the routing status, unlike the method of the same name in the configuration reactor,
// which asks the configuration.
bool AradVirtualRmacStatusReactor::teskConfigured() const {
  return vrMacStatus() && !vrMacStatus()->teskVirtualMac().isZero();
}

/// Whether another feature holds the chip's router MACs.
bool AradVirtualRmacStatusReactor::vrrpDisplaced() const {
  return teskConfigured() || Mlag::isPeerMacRoutingStatusEnabled(mlagStatus());
}

bool AradVirtualRmacStatusReactor::fits(const VirtualRouterMac& vrMac) const {
  return routerMacMsbsAreEqual(vrMac.mac(), virtualRouterMacMsb());
}

bool AradVirtualRmacStatusReactor::isLeftOut(const VirtualRouterMac& vrMac) const {
  return virtualMacsStatus()->unprogrammedVirtualRouterMac(vrMac);
}

}  // namespace Hardware::Sand
