/*
 * Judges which VRRP router MACs are programmed, what the agent says about the VRRP configuration,
 * and which MAC of the MLAG peer is in force. The first check compares status tables with each
 * other, the second derives the expected messages from the configuration, and the third follows
 * the peer MAC into the DMA configuration and the driver. They read the rig and hand each
 * expectation to the judge, together with the details to show.
 */
#include <optional>

#include "entities/Fhrp.gen.h"
#include "entities/Mlag.gen.h"
#include "entities/SandRouting.gen.h"
#include "system/Checks.h"
#include "system/Excuses.h"
#include "types/SandDma.gen.h"

namespace Simulation {

void checkVrrp(const Rig& rig, Judge& judge) {
  const auto inUse = rig.chassis->vrMacStatus();
  const auto leftOut = rig.chassis->virtualMacsStatus();
  const auto groups = rig.chassis->fhrpHwStatus();
  // While either feature holds the router MACs, every VRRP MAC in use must be left out, whatever
  // its bits.
  const bool displaced = !inUse->teskVirtualMac().isZero() ||
                         Mlag::isPeerMacRoutingStatusEnabled(rig.chassis->mlagStatus());
  // The smallest MAC in use is the reference for the others. Entries marked as not present do not
  // count, and the dereference below is reached only for a present entry, for which this loop has
  // set a value.
  std::optional<Umbric::EthAddr> smallest;
  for (const auto& [vrMac, present] : inUse->vrrpVirtualMacIterator()) {
    if (present && (!smallest || vrMac.mac() < *smallest)) smallest = vrMac.mac();
  }
  for (const auto& [vrMac, present] : inUse->vrrpVirtualMacIterator()) {
    const bool listed = leftOut->unprogrammedVirtualRouterMac(vrMac);
    if (!present) {
      judge.expect("a VRRP MAC not in use is not left out", !listed)
          .about("{} of {}", vrMac.mac(), vrMac.intfId());
      continue;
    }
    // Without displacement the smallest MAC matches itself, so it must be programmed, and only
    // MACs that differ from it in the upper bits may be listed.
    judge
        .expect(
            "a VRRP MAC is left out when it does not share the smallest one's upper bits, "
            "or while another feature holds the router MACs",
            listed == (displaced || !routerMacMsbsAreEqual(vrMac.mac(), *smallest)))
        .about("{} of {} is{} left out", vrMac.mac(), vrMac.intfId(), listed ? "" : " not");
  }
  // The loop above visits only MACs that the in-use table has an entry for. This one goes the
  // other way, and so finds a MAC still listed after its entry has gone.
  for (const auto& [vrMac, listed] : leftOut->unprogrammedVirtualRouterMacIterator()) {
    judge.expect("a VRRP MAC left out is in use", !listed || inUse->vrrpVirtualMac(vrMac))
        .about("{} of {}", vrMac.mac(), vrMac.intfId());
  }
  for (const U32 group : vrrpGroups) {
    bool anyLeftOut = false;
    for (const auto& [vrMac, listed] : leftOut->unprogrammedVirtualRouterMacIterator()) {
      // The last byte of a VRRP MAC is its group number, so a MAC ending in 05 belongs to group 5.
      // One such MAC on any interface, for IPv4 or IPv6, is enough to mark the group.
      anyLeftOut |= listed && vrMac.mac().bytes().back() == group;
    }
    judge
        .expect("a VRRP group is listed as unprogrammed while one of its MACs is left out",
                groups->vrrpUnprogrammedVrId(Routing::Fhrp::VrId(group)) == anyLeftOut)
        .about("group {}", group);
  }
}

namespace {

std::vector<Umbric::EthAddr> configuredVrrpMacs(const Rig& rig) {
  using Routing::Fhrp::getVirtualMacAddress;
  std::vector<Umbric::EthAddr> macs;
  for (const auto& [intf, config] :
       rig.chassis->fhrpConfig()->vrrpConfig()->vrrpIntfConfigIterator()) {
    for (const auto& [group, router] : config->virtualRouterConfigIterator()) {
      // A group has an IPv4 MAC once it has a primary or a secondary address, and an IPv6 MAC once
      // it has an IPv6 address. With both it adds two MACs, with neither it adds none.
      if (!router->primaryAddr().isZero() || router->secondaryAddrsCount() > 0)
        macs.push_back(getVirtualMacAddress(group, Umbric::AddressFamily::ipv4));
      if (router->ip6AddrsCount() > 0)
        macs.push_back(getVirtualMacAddress(group, Umbric::AddressFamily::ipv6));
    }
  }
  return macs;
}

bool teskConfigured(const Rig& rig) {
  const auto tesk = rig.chassis->fhrpConfig()->teskConfig();
  return tesk && !tesk->virtualMac().isZero();
}

}  // namespace

bool vrrpGivesWay(const Rig& rig) {
  // Without a configured VRRP MAC there is nothing to give way, so the answer is false even with
  // Tesk or peer-MAC routing configured.
  return !configuredVrrpMacs(rig).empty() &&
         (teskConfigured(rig) || rig.chassis->mlagConfig()->peerMacRoutingEnabled());
}

/// The agent says so when the configured groups' MACs stop sharing their upper bits, and again when
/// they share them once more; and when Tesk or MLAG peer-MAC routing takes the router MACs from
/// VRRP, and again when neither does any more.
void checkVrrpConfig(const Rig& rig, Judge& judge, bool saidIncompatible, bool saidIgnored) {
  const std::vector<Umbric::EthAddr> macs = configuredVrrpMacs(rig);
  bool incompatible = false;
  // Comparing with the first MAC is enough to learn whether all agree. An empty list skips the
  // loop, so front() is not called and the result stays compatible.
  for (const Umbric::EthAddr mac : macs) incompatible |= !routerMacMsbsAreEqual(macs.front(), mac);
  judge
      .expect("the agent says whether the configured VRRP addresses suit the chips",
              saidIncompatible == incompatible)
      .about("it says they are {}compatible", saidIncompatible ? "in" : "");
  const bool ignored = vrrpGivesWay(rig);
  judge
      .expect("the agent says whether VRRP is ignored for Tesk or MLAG peer-MAC routing",
              saidIgnored == ignored)
      .unless(conflictEndUntold, "VRRP")
      .about("it says VRRP is {}ignored, with Tesk {} and MLAG {}", saidIgnored ? "" : "not ",
             teskConfigured(rig), rig.chassis->mlagConfig()->peerMacRoutingEnabled());
}

/// The MLAG peer's MAC is a router MAC while peer-MAC routing is in effect, and none otherwise; a
/// new MAC of the peer is taken only when peer-MAC routing next changes.
void checkPeerRouterMac(const Rig& rig, Judge& judge, bool driverToo) {
  const auto status = rig.chassis->mlagStatus();
  const Umbric::EthAddr wanted =
      Mlag::isPeerMacRoutingStatusEnabled(status) ? status->peerMacAddr() : Umbric::EthAddr();
  // The cast gives null for another kind of configuration; then only this comparison is skipped,
  // and the driver's may still follow.
  const auto config = Zyl::dynamicCast<const SandDmaConfig>(rig.chassis->sandDmaConfig());
  if (config) {
    judge
        .expect("the peer router MAC is configured as MLAG asks", config->peerRouterMac() == wanted)
        .about("{} for {}", config->peerRouterMac(), wanted);
  }
  if (!driverToo) return;
  judge
      .expect("the driver has the peer router MAC that MLAG asks for",
              rig.driver->peerRouterMac() == wanted)
      .about("{} for {}", rig.driver->peerRouterMac(), wanted);
}

}  // namespace Simulation
