/*
 * Watches which VRRP MACs are configured and logs when they clash with each other or with TESK or
 * Mlag peer MAC routing. Changes to the MAC set first update a shared prefix and a compatibility
 * flag, then reach doMaybeLog; changes to TESK or Mlag go to doMaybeLog directly. What was logged
 * last is remembered, so that the start and the end of a conflict are told from a state that
 * merely lasts.
 */
#include "driver/Helpers.h"
#include "routing/Traces.h"
#include "routing/VirtualRmac.gen.h"
#include "routing/VrrpConfig.gen.h"
#include "routing/VrrpMessages.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

// The features, as the messages name them.
constexpr std::string_view vrrp = "VRRP";
constexpr std::string_view tesk = "TESK";
constexpr std::string_view mlagPeerMac = "Mlag peerMac";

}  // namespace

void AradVirtualRmacConfigReactor::handleVrrpVirtualMac(
    const Routing::Fhrp::VirtualRouterMac& intfAndMac) {
  // The notification is the same for an arrival and a departure; whether the set still holds the
  // entry tells them apart.
  const bool added = vrrpVirtualMacHas(intfAndMac);
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " intfAndMac={} added={}", intfAndMac, added);
  if (added) {
    admitMac(intfAndMac.mac());
  } else {
    reassessMacs();
  }
  doMaybeLog(/*vrrpConfigChanged=*/true);
}

// A zero prefix means that no MAC has been seen, so the first one sets it and later ones are
// compared with it. This method only ever lowers the compatibility flag; raising it again is left
// to reassessMacs.
void AradVirtualRmacConfigReactor::admitMac(Umbric::EthAddr mac) {
  if (vrrpMacMsb().isZero()) {
    ZYL_INVARIANT(vrrpVirtualMacs() == 1);
    ZYL_INVARIANT(vrrpConfigCompatible());
    vrrpMacMsbIs(maskAwayAradLsbOfMac(mac));
  } else if (!routerMacMsbsAreEqual(vrrpMacMsb(), mac)) {
    vrrpConfigCompatibleIs(false);
  }
}

// The MAC that went may have supplied the prefix or caused the mismatch, so both are worked out
// again from those that remain. An empty set ends with a zero prefix and a raised flag, which is
// the state that admitMac insists on for the next first MAC.
void AradVirtualRmacConfigReactor::reassessMacs() {
  vrrpConfigCompatibleIs(true);
  vrrpMacMsbIs(Umbric::EthAddr());
  for (const auto& [vrMac, _] : vrrpVirtualMacIterator()) {
    if (vrrpMacMsb().isZero()) vrrpMacMsbIs(maskAwayAradLsbOfMac(vrMac.mac()));
    if (!routerMacMsbsAreEqual(vrrpMacMsb(), vrMac.mac())) return vrrpConfigCompatibleIs(false);
  }
}

void AradVirtualRmacConfigReactor::handleMlagPeerMacRouting() {
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8, " peerMacRoutingEnabled={}", mlagPeerMacConfigured());
  doMaybeLog(/*vrrpConfigChanged=*/false);
}

void AradVirtualRmacConfigReactor::doMaybeLog(bool vrrpConfigChanged) {
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8,
                  " teskConfigured={} mlagPeerMacConfigured={} vrrpConfigured={}", teskConfigured(),
                  mlagPeerMacConfigured(), vrrpVirtualMacs() > 0);
  logConflicts(vrrpConfigChanged);
  if (vrrpConfigChanged) logCompatibility();
}

void AradVirtualRmacConfigReactor::logConflicts(bool vrrpConfigChanged) {
  const bool vrrpConfigured = vrrpVirtualMacs() > 0;
  const bool teskConflict = vrrpConfigured && teskConfigured();
  const bool mlagConflict = vrrpConfigured && mlagPeerMacConfigured();
  if (teskConflict == lastLoggedTeskVrrpConflicting() &&
      mlagConflict == lastLoggedMlagPeerMacVrrpConflicting()) {
    return;
  }
  // A conflict that begins takes precedence over one that ends in the same call, and TESK over
  // Mlag.
  if (teskConflict && !lastLoggedTeskVrrpConflicting()) {
    Zyl::log(VRRP_AND_TESK_CONFIGURATION_CONFLICTING);
  } else if (mlagConflict && !lastLoggedMlagPeerMacVrrpConflicting()) {
    Zyl::log(VRRP_AND_MLAG_PEER_MAC_CONFIGURATION_CONFLICTING);
  } else {
    // Some flag has changed and neither has risen, so at least one conflict is over.
    logEndOfConflict(vrrpConfigChanged);
  }
  lastLoggedTeskVrrpConflictingIs(teskConflict);
  lastLoggedMlagPeerMacVrrpConflictingIs(mlagConflict);
}

void AradVirtualRmacConfigReactor::logEndOfConflict(bool vrrpConfigChanged) const {
  const Zyl::LogHandle& teskEnded = VRRP_AND_TESK_CONFIGURATION_NO_LONGER_CONFLICTING;
  const Zyl::LogHandle& mlagEnded = VRRP_AND_MLAG_PEER_MAC_CONFIGURATION_NO_LONGER_CONFLICTING;
  // If VRRP changed, it is VRRP that went, and each rival still configured takes effect. Otherwise
  // a rival went, and VRRP is the one to take effect.
  if (vrrpConfigChanged) {
    if (teskConfigured()) Zyl::log(teskEnded, tesk, vrrp);
    if (mlagPeerMacConfigured()) Zyl::log(mlagEnded, mlagPeerMac, vrrp);
  } else if (!teskConfigured() && !mlagPeerMacConfigured()) {
    // VRRP stays ignored until both rivals are gone, so both are named, whichever went last.
    Zyl::log(teskEnded, vrrp, tesk);
    if (mlagPeerMacRoutingSupported()) Zyl::log(mlagEnded, vrrp, mlagPeerMac);
  }
}

// Incompatible addresses are reported on each VRRP change while they last, as the list may differ;
// the return to compatibility is reported once.
void AradVirtualRmacConfigReactor::logCompatibility() {
  if (!vrrpConfigCompatible()) {
    Zyl::log(VRRP_CONFIGURED_ADDRESSES_INCOMPATIBLE, addressList());
  } else if (lastLoggedVrrpIncompatible()) {
    Zyl::log(VRRP_CONFIGURED_ADDRESSES_COMPATIBLE);
  }
  lastLoggedVrrpIncompatibleIs(!vrrpConfigCompatible());
}

Zyl::String AradVirtualRmacConfigReactor::addressList() const {
  Zyl::String list;
  for (const auto& [vrMac, _] : vrrpVirtualMacIterator()) {
    // Two entries give "(A m1), (B m2)", the separator being left out only before the first.
    list += Zyl::format("{}({} {})", list.empty() ? "" : ", ", vrMac.intfId(), vrMac.mac());
  }
  return list;
}

/// Asks the configuration, not the watcher, which may be not yet built or already on its way out.
bool AradVirtualRmacConfigReactor::teskConfigured() const {
  return config() && config()->teskConfig() && !config()->teskConfig()->virtualMac().isZero();
}

bool AradVirtualRmacConfigReactor::mlagPeerMacConfigured() const {
  return mlagConfig() && mlagConfig()->peerMacRoutingEnabled();
}

/// A reactor that outlives its machine has nobody left to speak for.
bool AradVirtualRmacConfigReactor::ignoresDeletion() const {
  const auto machine = avrcSm();
  return !machine || machine->ignoreDeletion();
}

}  // namespace Hardware::Sand
