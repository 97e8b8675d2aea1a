// What the operator may configure beside the ports: LAG hashing, sampling, snooping and VRRP.

#include "entities/Bridging.gen.h"
#include "entities/Fhrp.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/Sflow.gen.h"
#include "system/Changes.h"

namespace Simulation {
namespace {

using Hashing = Zyl::Ptr<LagHashingProfile>;

// Both dice are drawn whichever way the choice falls. One time in three the result is the global
// profile, otherwise the named one, which is null when that name is not configured, so callers
// must test it.
Hashing someHashingProfile(Run& run, Dice& dice) {
  const auto cli = run.rig.chassis->sysCliConfig();
  const Zyl::Name name = dice.pick(hashingProfiles);
  return dice.oneIn(3) ? cli->globalLagHashing() : cli->lagHashingProfiles(name);
}

}  // namespace

void changeHashingProfiles(Run& run, Dice& dice, bool removals) {
  const auto cli = run.rig.chassis->sysCliConfig();
  const Zyl::Name name = dice.pick(hashingProfiles);
  // Without removals a profile that exists is left alone, and nothing is counted or told, since
  // the count comes after this test.
  if (!removals && cli->lagHashingProfilesHas(name)) return;
  run.took("changes of the LAG hashing profiles");
  if (!cli->lagHashingProfilesHas(name)) {
    run.tell("add the LAG hashing profile {}", name);
    cli->lagHashingProfilesIs(LagHashingProfile::LagHashingProfileIs(name));
  } else {
    run.tell("remove the LAG hashing profile {}", name);
    cli->lagHashingProfilesDel(name);
  }
}

/// Only the polynomials that the chips have: a refused one is traced, and leaves the slot as it
/// was.
void changeHashingField(Run& run, Dice& dice) {
  const Hashing profile = someHashingProfile(run, dice);
  const U32 field = dice.below(5);
  // Drawn before the null test below, so a missing profile uses up as many dice as a present one.
  const U32 value = dice.below(6);
  if (!profile) return;
  run.tell("LAG hashing field {} of {} is {}", field, profile->name(), value);
  run.took("changes of a LAG hashing profile's fields");
  switch (field) {
    case 0:
      // The switches take the value's parity, so three of the six values turn them on.
      return profile->l3LagHashOnIs(value % 2 == 1);
    case 1:
      return profile->lagHashSymmetricIs(value % 2 == 1);
    case 2:
      // The seeds run from 0 to 5000 in steps of 1000, well within 16 bits.
      return profile->lagHashSeedIs(static_cast<U16>(value * 1000));
    case 3:
      return profile->lagHashPolynomialIs(static_cast<U8>(value));
    default:
      return profile->lagFlowHashOnIs(value % 2 == 1);
  }
}

/// A slot may name a profile that does not exist, or none.
void changeSlotHashing(Run& run, Dice& dice, bool removals) {
  const auto config = run.rig.chassis->loadBalanceConfig();
  const Fru::SlotId slot(dice.pick(linecardSlots));
  // With removals allowed, one draw in four takes the slot's entry away; without them the slot is
  // given a name and that die is not rolled.
  const bool named = !removals || !dice.oneIn(4);
  const Zyl::String8 name = dice.oneIn(5) ? "Unknown" : dice.pick(hashingProfiles);
  run.took("changes of the slots' LAG hashing");
  if (!named) {
    if (!config->slotConfigHas(slot)) return;
    run.tell("slot {} hashes as the global profile says", slot);
    config->slotConfigDel(slot);
    return;
  }
  run.tell("slot {} hashes by the profile {}", slot, name);
  config->slotConfigIs(slot, name);
}

void changeSampling(Run& run, Dice& dice) {
  // The largest rate does not fit in 16 bits, hence U32.
  constexpr std::array<U32, 6> rates{1, 100, 4000, 16384, 50000, 1000000};
  const auto config = run.rig.chassis->sflowHwConfig();
  run.took("changes of sFlow");
  if (dice.oneIn(4)) {
    // Tells the state about to be set, so it has to read the flag before the next line flips it.
    run.tell("sFlow is {}", config->enabled() ? "off" : "on");
    return config->enabledIs(!config->enabled());
  }
  const U32 rate = dice.pick(rates);
  run.tell("sFlow samples one packet in {}", rate);
  config->sampleRateIs(rate);
}

void changeSnooping(Run& run, Dice& dice) {
  const auto status = run.rig.chassis->igmpSnoopingStatus();
  const Bridging::VlanId vlan(dice.pick(bridgedVlans));
  run.took("changes of IGMP snooping");
  // A VLAN that snoops is replaced one time in four and otherwise removed; one that does not is
  // added, without a roll.
  if (status->vlanStatusHas(vlan) && dice.oneIn(4)) {
    // Another host may replace the entry in place, with a new entity under the same key.
    run.tell("VLAN {}'s snooping is replaced in place", vlan);
    run.took("snooping VLANs replaced in place");
    // No deletion comes first, so the key stays present while the entity behind it changes.
    status->vlanStatusIs(Bridging::IgmpSnooping::VlanStatus::VlanStatusIs(vlan));
  } else if (status->vlanStatusHas(vlan)) {
    run.tell("VLAN {} stops snooping", vlan);
    status->vlanStatusDel(vlan);
  } else {
    run.tell("VLAN {} snoops", vlan);
    status->vlanStatusIs(Bridging::IgmpSnooping::VlanStatus::VlanStatusIs(vlan));
  }
}

/// A group's MAC of each address family is in use while the group has an address of that family.
void changeVrrpConfig(Run& run, Dice& dice) {
  const auto config = run.rig.chassis->fhrpConfig()->vrrpConfig();
  const IntfId intf = dice.pick(vrrpIntfs);
  const Routing::Fhrp::VrId group(dice.pick(vrrpGroups));
  // One number picks both the action and, by its parity, the address. Actions 0 to 2 need
  // something that exists already: on an interface without configuration, 0 falls through, creates
  // the interface and the group, and sets the primary address.
  const U32 what = dice.below(8);
  run.took("changes of the VRRP configuration");
  auto intfConfig = config->vrrpIntfConfig(intf);
  if (intfConfig && what == 0) {
    run.tell("{} loses its VRRP configuration", intf);
    config->vrrpIntfConfigDel(intf);
    return;
  }
  if (!intfConfig) {
    intfConfig = Routing::Fhrp::VrrpIntfConfig::VrrpIntfConfigIs(intf);
    config->vrrpIntfConfigIs(intfConfig);
  }
  auto router = intfConfig->virtualRouterConfig(group);
  if (router && what == 1) {
    run.tell("{} loses VRRP group {}", intf, group);
    intfConfig->virtualRouterConfigDel(group);
    return;
  }
  // When the second die fails, the draw goes on to toggle the primary address instead.
  if (router && what == 2 && dice.oneIn(2)) {
    run.tell("VRRP group {} of {} is replaced in place, with the same addresses", group, intf);
    run.took("VRRP groups replaced in place");
    const auto replacement =
        Routing::Fhrp::VrrpVirtualRouterConfig::VrrpVirtualRouterConfigIs(group);
    // The copy is filled before it is put under the key, so the group is not seen there without
    // its addresses.
    replacement->primaryAddrIs(router->primaryAddr());
    for (const auto& [ip4, _] : router->secondaryAddrsIterator())
      replacement->secondaryAddrsIs(ip4, true);
    for (const auto& [ip6, _] : router->ip6AddrsIterator()) replacement->ip6AddrsIs(ip6, true);
    intfConfig->virtualRouterConfigIs(replacement);
    return;
  }
  if (!router) {
    router = Routing::Fhrp::VrrpVirtualRouterConfig::VrrpVirtualRouterConfigIs(group);
    // A new group goes in empty and gains its first address further down, as a separate change.
    intfConfig->virtualRouterConfigIs(router);
  }
  const Umbric::IpAddr ip4(Zyl::format("10.0.{}.{}", group.value(), 1 + what % 2));
  const Umbric::Ip6Addr ip6(Zyl::format("fe80::{}:{}", group.value(), 1 + what % 2));
  if (what < 4) {
    // The zero address stands for no primary. One that is set is cleared whichever address was
    // drawn, so going from .1 to .2 takes two changes.
    const bool set = router->primaryAddr().isZero();
    run.tell("VRRP group {} of {} {} its primary address", group, intf, set ? "gains" : "loses");
    router->primaryAddrIs(set ? ip4 : Umbric::IpAddr());
  } else if (what < 6) {
    // Each address is toggled by itself, so a group may hold both, and one of them may equal its
    // primary.
    const bool add = !router->secondaryAddrsHas(ip4);
    run.tell("VRRP group {} of {} {} {}", group, intf, add ? "gains" : "loses", ip4);
    // Both arms of the conditional must be void, so the cast drops whatever the deletion returns.
    add ? router->secondaryAddrsIs(ip4, true) : void(router->secondaryAddrsDel(ip4));
  } else {
    const bool add = !router->ip6AddrsHas(ip6);
    run.tell("VRRP group {} of {} {} {}", group, intf, add ? "gains" : "loses", ip6);
    add ? router->ip6AddrsIs(ip6, true) : void(router->ip6AddrsDel(ip6));
  }
}

}  // namespace Simulation
