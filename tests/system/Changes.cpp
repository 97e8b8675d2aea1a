// What the operator, the cards, the kernel and the other agents may do, at any time.

#include "system/Changes.h"

#include "chassis/ByName.h"
#include "chassis/VcableSimulator.gen.h"
#include "entities/Ip.gen.h"
#include "entities/KernelNetworkInfo.gen.h"
#include "entities/Lag.gen.h"
#include "entities/Qos.gen.h"
#include "entities/Redundancy.gen.h"
#include "entities/Routing.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/VirtualCable.gen.h"
#include "system/Checks.h"
#include "system/Excuses.h"
#include "zyl/Activity.h"

namespace Simulation {
namespace {

using Bridging::Topology::PortState;
using Phase = Rig::Phase;

// Cards.

Zyl::Ptr<Host::Card> someLinecard(Run& run, Dice& dice) {
  // The slot may be empty, so the result may be null; each caller tests it before use.
  return run.rig.chassis->card(Fru::SlotId(dice.pick(linecardSlots)));
}

Zyl::Ptr<Host::Card> someFabricCard(Run& run, Dice& dice) {
  return run.rig.chassis->card(Fru::SlotId(dice.pick(fabricSlots)));
}

Zyl::Ptr<Host::Card> someCard(Run& run, Dice& dice) {
  // One draw in four goes to the fabric slots and the other three to the line card slots, whatever
  // the number of cards in either.
  return dice.oneIn(4) ? someFabricCard(run, dice) : someLinecard(run, dice);
}

/// Cards of different shapes put one interface on different system ports.
void insertLinecard(Run& run, Dice& dice) {
  const U32 slot = dice.pick(linecardSlots);
  // An occupied slot is left alone. A change of model goes through replaceLinecard(), which pulls
  // the old card first.
  if (run.rig.chassis->cardHas(Fru::SlotId(slot))) return;
  // One or two chips with 2 to 4 ports each: the smallest card is 1 x 2 ports, the largest 2 x 4.
  const U32 faps = 1 + dice.below(2);
  const U32 portsPerFap = 2 + dice.below(3);
  const FapType type = dice.oneIn(3) ? FapType::jericho : FapType::arad;
  const auto card = Host::makeLinecard(slot, faps, portsPerFap, type);
  // One card in five goes in not ready; changeReadiness() may bring it up later.
  card->readyIs(!dice.oneIn(5));
  card->publishesSflowIs(true);
  const bool late = dice.oneIn(6);
  run.tell("insert {}: {} x {} ports, {}, ready {}{}", card->name(), faps, portsPerFap, type,
           card->ready(), late ? ", not yet described in full" : "");
  // The mark has to be taken off before insertCard(), so that the chassis gets the card while its
  // description is still open. completeDescription() closes it later.
  if (late) card->fruConfig()->completeIs(false);
  run.rig.chassis->insertCard(card);
}

void insertFabricCard(Run& run, Dice& dice) {
  const U32 slot = dice.pick(fabricSlots);
  if (run.rig.chassis->cardHas(Fru::SlotId(slot))) return;
  const bool late = dice.oneIn(6);
  run.tell("insert Fabric{}{}", slot, late ? ", not yet described in full" : "");
  const auto card = Host::makeFabricCard(slot);
  if (late) card->fruConfig()->completeIs(false);
  run.rig.chassis->insertCard(card);
}

/// A card's description may complete after it is inserted.
void completeDescription(Run& run, Dice& dice) {
  const auto card = someCard(run, dice);
  // Only a card that went in late has anything to complete. Once complete, a description is not
  // opened again by this function.
  if (!card || card->fruConfig()->complete()) return;
  run.tell("{} is described in full", card->name());
  run.took("cards described in full after their insertion");
  // While the limits are away, the judge is told that this slot may have to wait for them. The
  // grant is entered before the write that may start the wait.
  if (limitsAway(run.rig)) grantWaitForLimits(run.rig, run.judge, card->slotId().value());
  card->fruConfig()->completeIs(true);
}

void pullCard(Run& run, Dice& dice) {
  const auto card = someCard(run, dice);
  if (!card) return;
  run.tell("pull {}", card->name());
  // A card without a cellSm has not been handed to the agent yet. The case is counted only while
  // the agent runs, and before the pull, while the card is still in its slot.
  if (run.rig.phase() == Phase::running && !card->cellSm())
    run.took("cards pulled before they were handed over");
  run.rig.pullCard(card->slotId().value());
}

void changeReadiness(Run& run, Dice& dice) {
  const auto card = someCard(run, dice);
  const bool ready = !dice.oneIn(4);
  // Readiness is written only when it turns, so a draw that matches the present state leaves no
  // line in the story.
  if (!card || card->ready() == ready) return;
  run.tell("{} is {}", card->name(), ready ? "ready" : "not ready");
  card->readyIs(ready);
}

/// Another model takes a line card's place: its chips differ, and it comes up later.
void replaceLinecard(Run& run, Dice& dice) {
  const U32 slot = dice.pick(linecardSlots);
  const auto card = run.rig.chassis->card(Fru::SlotId(slot));
  const U32 faps = 1 + dice.below(2);
  const U32 portsPerFap = 2 + dice.below(3);
  const FapType type = dice.oneIn(3) ? FapType::jericho : FapType::arad;
  // The number of chips must differ, or nothing happens: a card with two is replaced only when the
  // draw gives one. A new port count or chip type alone is not enough.
  if (!card || card->fruConfig()->fapConfigs() == faps) return;
  // Cards that misbehave keep their slot here, since the run tracks them by slot number and a
  // well-behaved successor would inherit the mark.
  if (run.misbehaving.contains(slot)) return;
  run.tell("replace {} by a card of {} x {} ports, {}, not ready", card->name(), faps, portsPerFap,
           type);
  run.took("line cards replaced by another model");
  run.rig.pullCard(slot);
  // The slot is noted between the pull and the insertion, the only moment at which it is empty.
  // Noted after the insertion, it would just look occupied.
  run.noteSlotChanges();
  const auto replacement = Host::makeLinecard(slot, faps, portsPerFap, type);
  // The new card always starts not ready, so there is a time in which the slot is filled but its
  // ports are not up. changeReadiness() ends it.
  replacement->readyIs(false);
  replacement->publishesSflowIs(true);
  run.rig.chassis->insertCard(replacement);
}

/// During a switchover every card syncs its hardware shadow, some of them late.
void syncHardwareShadow(Run& run, Dice& dice) {
  const auto card = someCard(run, dice);
  // This goes one way: the flag is only ever set here, so a card syncs at most once.
  if (!card || card->status()->hwSsoShadowSyncComplete()) return;
  run.tell("{} has synced its hardware shadow", card->name());
  run.took("cards that synced their hardware shadow");
  card->status()->hwSsoShadowSyncCompleteIs(true);
}

void changeOperatingMode(Run& run, Dice& dice) {
  const auto card = someLinecard(run, dice);
  const auto mode = dice.oneIn(3) ? Cell::OperatingMode::maintenance : Cell::OperatingMode::normal;
  if (!card || card->status()->operatingMode() == mode) return;
  run.tell("{} goes to {} mode", card->name(), mode);
  card->status()->operatingModeIs(mode);
}

/// A card that published what it should not cannot make its ports anew.
void changeCardPort(Run& run, Dice& dice) {
  const auto card = someLinecard(run, dice);
  const U32 port = 1 + dice.below(portsPerCard);
  const bool present = !dice.oneIn(3);
  // The port is drawn from the range of the largest card, so it may lie beyond this card's own
  // count. A port that is already in the wanted state is passed over too.
  if (!card || port > card->ports() || card->hasPort(port) == present) return;
  if (run.misbehaving.contains(card->slotId().value())) return;
  run.tell("{} {} port {}", card->name(), present ? "gains" : "loses", port);
  // As in completeDescription(), the grant comes before the change that may have to wait for the
  // limits.
  if (limitsAway(run.rig)) grantWaitForLimits(run.rig, run.judge, card->slotId().value());
  present ? card->addPort(port) : card->removePort(port);
}

// LAGs.

IntfId someMember(Dice& dice) {
  return dice.oneIn(20) ? IntfId("PeerEthernet1") : dice.pick(allPorts());
}

bool exists(Run& run, IntfId lag) {
  // The status directory decides, not the configuration: a LAG into which ports are merely
  // configured does not count as existing.
  return run.rig.chassis->ethLagIntfStatusDir()->intfStatusHas(lag);
}

}  // namespace

void addLag(Run& run, Dice& dice) {
  const IntfId lag = dice.pick(allLags());
  if (exists(run, lag)) return;
  run.tell("add {}", lag);
  run.rig.chassis->lagAgent()->addLag(lag);
}

void removeLag(Run& run, Dice& dice) {
  const IntfId lag = dice.pick(allLags());
  if (!exists(run, lag)) return;
  run.tell("remove {}", lag);
  run.rig.chassis->lagAgent()->removeLag(lag);
}

/// Now and then the port's last LAG has not let go of it yet.
void joinLag(Run& run, Dice& dice, IntfId lag) {
  const IntfId port = someMember(dice);
  // These draws are made before any test, so a join that comes to nothing uses the dice in the
  // same way as one that succeeds.
  const bool mayContest = dice.oneIn(5);
  const bool configured = dice.oneIn(2);
  if (!exists(run, lag)) return;
  for (const auto& [other, listed] : run.rig.chassis->ethLagIntfStatusDir()->intfStatusIterator()) {
    // A port that is already in this very LAG never joins again. One that sits in another LAG
    // joins only on a contested draw, one in five, and is then listed in both until leaveLag()
    // takes it out of one.
    if (listed->memberHas(port) && (other == lag || !mayContest)) return;
  }
  run.tell("{} {}joins {}", port, configured ? "is configured into and " : "", lag);
  // The configuration comes before the membership, so a port that gets both is never seen as a
  // member without being configured. In half the draws it joins with no new configuration at all.
  if (configured) run.rig.chassis->lagAgent()->configurePort(lag, port);
  run.rig.chassis->lagAgent()->join(lag, port);
}

void leaveLag(Run& run, Dice& dice, IntfId lag) {
  const IntfId port = someMember(dice);
  const bool unconfigured = !dice.oneIn(3);
  const auto listed = run.rig.chassis->ethLagIntfStatusDir()->intfStatus(lag);
  // This covers both a LAG that does not exist, whose status is null, and a port that is not its
  // member.
  if (!listed || !listed->memberHas(port)) return;
  run.tell("{} leaves {}{}", port, lag, unconfigured ? " and is unconfigured" : "");
  run.rig.chassis->lagAgent()->leave(lag, port);
  // In one draw out of three the port leaves but stays configured, so configuration and membership
  // disagree until a later change settles them.
  if (unconfigured) run.rig.chassis->lagAgent()->unconfigurePort(port);
}

void configurePort(Run& run, Dice& dice) {
  const IntfId lag = dice.pick(allLags());
  const IntfId port = someMember(dice);
  if (!exists(run, lag)) return;
  run.tell("configure {} into {}", port, lag);
  // Only the configuration changes; the port neither joins this LAG nor leaves another. It may be
  // a member elsewhere at that moment.
  run.rig.chassis->lagAgent()->configurePort(lag, port);
}

void dropPortConfig(Run& run, Dice& dice) {
  const IntfId port = someMember(dice);
  if (!run.rig.chassis->lagConfigDir()->phyIntfHas(port)) return;
  run.tell("drop the LAG configuration of {}", port);
  // The entry is deleted straight from the directory, not through the LAG agent, and any
  // membership of the port stays as it is.
  run.rig.chassis->lagConfigDir()->phyIntfDel(port);
}

namespace {

// The overloads with two parameters draw the LAG themselves and have the signature that the table
// of changes takes. Other callers can name a LAG through the three-parameter form.
void joinLag(Run& run, Dice& dice) { joinLag(run, dice, dice.pick(allLags())); }

void leaveLag(Run& run, Dice& dice) { leaveLag(run, dice, dice.pick(allLags())); }

void changeBridgeMac(Run& run, Dice& dice) {
  // There are ten possible addresses, ending in 00 to 09, so a draw may repeat the present one and
  // write it again.
  const Umbric::EthAddr mac(Zyl::format("02:00:00:00:00:0{}", dice.below(10)));
  run.tell("the bridge MAC is {}", mac);
  run.rig.chassis->bridgingConfig()->bridgeMacAddrIs(mac);
}

// Topologies.

IntfId somePortOrLag(Dice& dice) { return dice.pick(dice.oneIn(2) ? allLags() : allPorts()); }

void addTopology(Run& run, Dice& dice) {
  const Zyl::Name name = dice.pick(topologyNames);
  if (run.rig.chassis->brTopoConfig()->topoConfigHas(name)) return;
  run.tell("add {}", name);
  run.rig.chassis->stpAgent()->addTopology(name);
}

void removeTopology(Run& run, Dice& dice) {
  const auto topology = someTopology(run, dice);
  if (!topology) return;
  run.tell("remove {}", topology->name());
  run.rig.chassis->stpAgent()->removeTopology(topology->name());
}

}  // namespace

Zyl::Ptr<Bridging::Topology::TopoConfig> someTopology(Run& run, Dice& dice) {
  // The name may belong to a topology that is not configured just now; the result is then null,
  // and callers must test it.
  return run.rig.chassis->brTopoConfig()->topoConfig(dice.pick(topologyNames));
}

void setPortState(Run& run, Dice& dice, const Zyl::Ptr<Bridging::Topology::TopoConfig>& topology) {
  const IntfId port = dice.oneIn(50) ? IntfId("Cpu") : somePortOrLag(dice);
  // Half the draws forward outright. The rest take one of the enum's values 0, 1 and 2 with equal
  // chance.
  const auto state = dice.oneIn(2) ? PortState::forwarding : static_cast<PortState>(dice.below(3));
  if (!topology) return;
  run.tell("{} is {} in {}", port, state, topology->name());
  run.rig.chassis->stpAgent()->setPortState(topology->name(), port, state);
}

void removeTopologyPort(Run& run, Dice& dice,
                        const Zyl::Ptr<Bridging::Topology::TopoConfig>& topology) {
  const IntfId port = somePortOrLag(dice);
  // Only a port with an entry in this topology can leave it; the draw covers LAGs as well as
  // ports.
  if (!topology || !topology->topoPortConfigHas(port)) return;
  run.tell("{} leaves {}", port, topology->name());
  run.rig.chassis->stpAgent()->removePort(topology->name(), port);
}

namespace {

void mapVlan(Run& run, Dice& dice) {
  const auto topology = someTopology(run, dice);
  const Bridging::VlanId vlan(dice.pick(bridgedVlans));
  if (!topology) return;
  run.tell("map VLAN {} to {}", vlan, topology->name());
  // Whether the VLAN is mapped already is not asked, so the same call may move it from one
  // topology to another.
  run.rig.chassis->stpAgent()->mapVlan(topology->name(), vlan);
}

void unmapVlan(Run& run, Dice& dice) {
  const Bridging::VlanId vlan(dice.pick(bridgedVlans));
  if (!run.rig.chassis->brTopoConfig()->vidToTopoMapHas(vlan)) return;
  run.tell("unmap VLAN {}", vlan);
  run.rig.chassis->stpAgent()->unmapVlan(vlan);
}

void setPortState(Run& run, Dice& dice) {
  const auto topology = someTopology(run, dice);
  setPortState(run, dice, topology);
}

void removeTopologyPort(Run& run, Dice& dice) {
  const auto topology = someTopology(run, dice);
  removeTopologyPort(run, dice, topology);
}

// Routing and the kernel.

IntfId someRoutable(Dice& dice) {
  // The list mixes physical ports, LAGs and subinterfaces of both, so that one VLAN can pass
  // between interfaces of different kinds.
  static const Intfs routable{IntfId("Ethernet3/1"),   IntfId("Ethernet3/1.100"),
                              IntfId("Ethernet4/2"),   IntfId("Port-Channel1"),
                              IntfId("Port-Channel2"), IntfId("Port-Channel1.100")};
  return dice.pick(routable);
}

/// A VLAN that is in use goes to its next interface before its last one loses it.
void route(Run& run, Dice& dice) {
  const auto table = run.rig.chassis->intfVlanIdTable();
  const IntfId intf = someRoutable(dice);
  const U16 vlan = dice.pick(internalVlans);
  // An empty name means that nobody holds the VLAN. If the drawn interface holds it already there
  // is nothing to move.
  const IntfId holder = table->routedPortName(Bridging::VlanId(vlan));
  if (holder == intf) return;
  run.tell("route {} on VLAN {}{}", intf, vlan, holder.empty() ? "" : ", which was in use");
  // The order matters: the new interface is written first and the old one deleted after. For a
  // moment two interfaces carry the VLAN, but at no time does it have none.
  table->internalVlanIdIs(intf, Bridging::VlanIdOrNone(vlan));
  if (holder.empty()) return;
  table->internalVlanIdDel(holder);
  // An heir that has its kernel device needs no patience from the judge.
  if (run.rig.hasKernelDevice(intf)) return;
  const Rig& rig = run.rig;
  // The judge calls this long after route() has returned. `rig` refers to the run's own rig and
  // stays valid; the table pointer, interface and VLAN are copied because they are locals here.
  const auto waits = [&rig, table, intf, vlan] {
    // The wait ends when the heir's device appears or when the VLAN passes to someone else,
    // whichever comes first.
    return table->routedPortName(Bridging::VlanId(vlan)) == intf && !rig.hasKernelDevice(intf);
  };
  run.judge.grantWhile(heirWaits, waits, vlan);
}

void unroute(Run& run, Dice& dice) {
  const IntfId intf = someRoutable(dice);
  if (!run.rig.chassis->intfVlanIdTable()->internalVlanIdHas(intf)) return;
  run.tell("stop routing {}", intf);
  run.rig.chassis->intfVlanIdTable()->internalVlanIdDel(intf);
}

}  // namespace

void changeIpInterface(Run& run, Dice& dice, bool removals) {
  const auto ip = run.rig.chassis->ipStatus();
  // One draw in seven takes Vlan10, which someRoutable() does not offer.
  const IntfId intf = dice.oneIn(7) ? IntfId("Vlan10") : someRoutable(dice);
  const auto status = ip->ipIntfStatus(intf);
  // The branches are tried in order. A missing entry is added; one in five of those present is
  // replaced; one without groups mostly joins PIM's; what is left over is removed, or kept if
  // `removals` is false.
  if (!status) {
    run.tell("{} gains an IP interface", intf);
    ip->ipIntfStatusIs(Ip::ipIntfStatusFactory(intf));
  } else if (dice.oneIn(5)) {
    // Another host may replace the entry in place, with a new entity under the same name.
    const bool pim = dice.oneIn(2);
    run.tell("{}'s IP interface is replaced in place{}", intf,
             pim ? ", in the PIM routers' group" : "");
    run.took("IP interfaces replaced in place");
    // Nothing is carried over from the old entity, so a replacement without the PIM group also
    // takes the interface out of it if it was in.
    const auto replacement = Ip::ipIntfStatusFactory(intf);
    // The group is set before the entity is put in place, so whoever watches the collection finds
    // it there from the start.
    if (pim) replacement->mcaddrIs(Umbric::IpAddr("224.0.0.13"), true);
    ip->ipIntfStatusIs(replacement);
  } else if (status->mcaddrCount() == 0 && !dice.oneIn(4)) {
    run.tell("{} joins the PIM routers' group", intf);
    status->mcaddrIs(Umbric::IpAddr("224.0.0.13"), true);
  } else if (removals) {
    run.tell("{} loses its IP interface", intf);
    ip->ipIntfStatusDel(intf);
  }
}

namespace {

/// A VRRP MAC is in use while its entry holds true; an entry may hold false, and turn true again.
void changeVrrpMac(Run& run, Dice& dice) {
  const auto status = run.rig.chassis->vrMacStatus();
  const IntfId intf = dice.pick(vrrpIntfs);
  const U32 family = 1 + dice.below(2);
  const U32 group = dice.pick(vrrpGroups);
  // The address is made from the family, 1 or 2, and the group in hexadecimal: family 2 and group
  // 10 give 00:00:5e:00:02:0a. Interface and address together are the key.
  const Routing::Fhrp::VirtualRouterMac vrMac(
      intf, Umbric::EthAddr(fmt::format("00:00:5e:00:0{}:{:02x}", family, group)));
  // Of the entries present, one in four is deleted outright; the others go on to be flipped below.
  if (status->vrrpVirtualMacHas(vrMac) && dice.oneIn(4)) {
    run.tell("the VRRP MAC {} of {} goes", vrMac.mac(), intf);
    status->vrrpVirtualMacDel(vrMac);
    return;
  }
  // An entry that holds true turns false and one that holds false turns true. A new one starts
  // with true in two draws out of three.
  const bool present =
      status->vrrpVirtualMacHas(vrMac) ? !status->vrrpVirtualMac(vrMac) : !dice.oneIn(3);
  run.tell("the VRRP MAC {} of {} {}", vrMac.mac(), intf, present ? "holds true" : "holds false");
  if (!present) run.took("VRRP entries that hold false");
  status->vrrpVirtualMacIs(vrMac, present);
}

void changeRouting(Run& run, Dice& dice) {
  const bool six = dice.oneIn(2);
  const bool routing = dice.oneIn(2);
  run.tell("IPv{} routing is {}", six ? 6 : 4, routing ? "on" : "off");
  run.took("changes of the routing flags");
  Host::Chassis& chassis = *run.rig.chassis;
  // Whether the flag turns must be worked out before the write; afterwards it would always equal
  // the drawn value.
  const bool changes =
      routing != (six ? chassis.routing6Info()->routing() : chassis.routingInfo()->routing());
  const bool heard = run.routingStatusHears(six);
  // The write is passed in as a callable so that followRouterMac() makes it itself. A handler is
  // expected to run only if the flag really turns and the routing status of that IP version is
  // listened to.
  run.followRouterMac(
      [&] {
        six ? chassis.routing6Info()->routingIs(routing)
            : chassis.routingInfo()->routingIs(routing);
      },
      changes && heard);
}

void changeVirtualRouterMac(Run& run, Dice& dice) {
  // Half the draws give a default-constructed address; the others end in 00, 01 or 02.
  const Umbric::EthAddr mac =
      dice.oneIn(2) ? Umbric::EthAddr()
                    : Umbric::EthAddr(Zyl::format("00:1c:73:00:00:0{}", dice.below(3)));
  run.tell("the virtual router MAC is {}", mac);
  run.took("changes of the virtual router MAC");
  run.followRouterMac([&] { run.rig.chassis->vrMacStatus()->teskVirtualMacIs(mac); },
                      /*runsHandler=*/false);
}

void changeKernelDevice(Run& run, Dice& dice) {
  const auto kernel = run.rig.chassis->kernelNetworkInfoRoot();
  // One draw in ten concerns the first LAG's device, the others a port's.
  const IntfId intf = dice.oneIn(10) ? allLags().front() : dice.pick(allPorts());
  // Devices are present in five draws out of six, so most come back soon after they go. A device
  // that appears also ends the wait that route() grants to an heir.
  const bool present = !dice.oneIn(6);
  if (run.rig.hasKernelDevice(intf) == present) return;
  const Zyl::Name device = intfDeviceName(intf);
  run.tell("the kernel {} {}", present ? "gains" : "loses", device);
  present ? kernel->interfaceByNameIs(device) : kernel->interfaceByNameDel(device);
}

// Virtual cables.

}  // namespace

namespace {

/// A group's change looks at the slices of the interfaces that it concerns.
void changeVirtualCableGroup(Run& run, Dice& dice, bool removals) {
  const auto cables = run.rig.chassis->vcableSimulator();
  // The index is a multiple of portsPerCard, which leaves one candidate for each line card slot.
  // Few candidates make it likely that a cable is hit again.
  const IntfId mux = allPorts()[dice.below(linecardSlots.size()) * portsPerCard];
  const IntfId port = dice.pick(allPorts());
  // The die is thrown before `removals` is looked at. That flag governs only the removal of a
  // whole cable; a single port may leave its cable either way.
  if (dice.oneIn(8) && removals) {
    run.tell("remove the cable over {}", mux);
    cables->groupDel(mux);
    return;
  }
  // Now and then a port joins a second cable instead of leaving its first.
  const bool second = dice.oneIn(6);
  bool inOther = false;
  for (const auto& [other, group] : cables->config()->groupsIterator()) {
    if (!group->vcableIntfHas(port)) continue;
    // Say the port is in the cable over A. It leaves A unless `second` is set and the draw names
    // another mux B, in which case it stays in A and joins B as well.
    if (!second || other == mux) {
      run.tell("{} leaves the cable over {}", port, other);
      // Returning at once also matters for the loop, which must not go on over a collection that
      // has just been changed.
      return cables->memberDel(other, port);
    }
    inOther = true;
  }
  const auto tag = static_cast<U16>(1 + dice.below(4));
  run.tell("{} joins the cable over {} with tag {}", port, mux, tag);
  if (inOther) run.took("ports in two cables");
  cables->memberIs(mux, port, tag);
}

}  // namespace

void changeVirtualCable(Run& run, Dice& dice, bool removals) {
  // The story's length tells whether anything was done, so every path in changeVirtualCableGroup()
  // that changes something has to call tell().
  const size_t told = run.story.size();
  changeVirtualCableGroup(run, dice, removals);
  if (run.story.size() == told || run.rig.phase() == Phase::stopped) return;
  // All current slices are marked, not just those of the interfaces concerned. insert_or_assign()
  // also renews the entry of a slice that was replaced under the same name.
  for (const auto& [name, slice] : run.slices()) run.slicesLookedAt.insert_or_assign(name, slice);
}

void changeQosMap(Run& run, Dice& dice, bool cos) {
  const auto qos = run.rig.chassis->qosStatus();
  // The range runs one past the largest class, so that the draw can also fall outside the valid
  // ones. The key stays within the range of its map.
  const auto tc =
      Qos::TrafficClass(static_cast<U8>(dice.below(Qos::TrafficClass::max().value() + 2)));
  const auto key =
      static_cast<U8>(dice.below(cos ? Qos::Cos::max().value() + 1 : Qos::Dscp::max().value() + 1));
  run.tell("{} {} takes traffic class {}", cos ? "COS" : "DSCP", key, tc);
  run.took("changes of the QoS maps");
  if (cos) {
    // An invalid class deletes the entry instead of storing it. The cast to void gives both arms
    // of the conditional the same type.
    tc == Qos::TrafficClass::invalid() ? void(qos->cosToTcMapDel(Qos::Cos(key)))
                                       : qos->cosToTcMapIs(Qos::Cos(key), tc);
  } else {
    tc == Qos::TrafficClass::invalid() ? void(qos->dscpToTcMapDel(Qos::Dscp(key)))
                                       : qos->dscpToTcMapIs(Qos::Dscp(key), tc);
  }
}

namespace {

void changeQosMap(Run& run, Dice& dice) { changeQosMap(run, dice, dice.oneIn(2)); }

void changeTpid(Run& run, Dice& dice) {
  const U16 tpid = dice.oneIn(2) ? 0x8100 : 0x88a8;
  run.tell("the cables' TPID is {}", tpid);
  run.rig.chassis->vcableConfig()->tpidIs(tpid);
}

// The fabric.

void reportFabricProblem(Run& run, Dice& dice) {
  const auto card = someCard(run, dice);
  // The last branch below uses feStatus(chip) without a test, so cards whose port map is not
  // complete are passed over.
  if (!card || !card->status()->portMapComplete()) return;
  const Zyl::Name chip = card->name() + "/0";
  const auto fap = card->status()->fapStatus(chip);
  // Only a FAP can be reset. Where there is none by this name the die is not thrown, and the chip
  // is treated as a fabric element that discards cells.
  const bool reset = fap && dice.oneIn(4);
  run.tell("{} {}", chip, reset ? "is reset" : "discards cells");
  if (reset) {
    // An event is reported by moving its timestamp to the present; there is no flag to clear
    // afterwards.
    fap->chipResetLastOccurredIs(Zyl::now());
  } else if (fap) {
    fap->rqpDiscardsLastOccurredIs(Zyl::now());
  } else {
    card->status()->feStatus(chip)->dcqDchFifoDiscardsLastOccurredIs(Zyl::now());
  }
}

void resetFabricByHand(Run& run, Dice&) {
  run.tell("ask for a fabric reset");
  // The request is a counter: raising it by one makes each request differ from the last, even if
  // nobody has answered that one.
  run.rig.chassis->sysCliReqConfig()->manualFabricResetGenIdInc(1);
}

void silenceFabricCard(Run& run, Dice& dice) {
  const auto card = someFabricCard(run, dice);
  if (!card) return;
  run.tell("{} {} resets", card->name(), card->acknowledgesResets() ? "ignores" : "answers");
  // The card's behaviour flips at each call, so a silent card answers again once it is drawn a
  // second time.
  card->acknowledgesResetsIs(!card->acknowledgesResets());
}

// The supervisors.

void changeRole(Run& run, Dice& dice) {
  const bool standby = dice.oneIn(3);
  if (run.rig.standby() == standby) return;
  run.tell("become {}", standby ? "standby" : "active");
  // The setter is called by its name as a string, so a change of that name would not be noticed by
  // a search for typed calls.
  Host::byName(run.rig.chassis->corvaneSsoStatus())("standbyIs", standby);
}

void changeSwitchoverStage(Run& run, Dice& dice) {
  constexpr std::array stages{"DmaReady", "HwSyncWaitNormal", "HwSyncWaitForSlowCards"};
  const auto redundancy = run.rig.chassis->redundancyStatus();
  const Zyl::String8 stage = dice.pick(stages);
  // Each stage flips by itself. Stages may therefore begin and end in any order, and several may
  // be on at once.
  const bool begins = !redundancy->switchoverStage(stage);
  run.tell("the switchover stage {} {}", stage, begins ? "begins" : "ends");
  // Protocol and mode are written before the stage, so that whoever reacts to the stage already
  // finds a switchover under SSO.
  redundancy->protocolIs(Redundancy::RedundancyProtocol::sso);
  redundancy->modeIs(Redundancy::RedundancyMode::switchover);
  redundancy->switchoverStageIs(stage, begins);
}

/// The id of a topology that was removed and added again may go before any of that is seen here.
/// The active supervisor resets the ports under an id that it frees; a standby that did not see
/// the topology go leaves them to it.
void hearFromActive(Run& run, Dice& dice) {
  const Zyl::Name name = dice.pick(topologyNames);
  if (!run.rig.standby()) return;
  // Stays null unless one of the two calls below frees an id, and then no leave is granted.
  SwTopoId freed;
  if (dice.oneIn(3)) {
    run.tell("the active supervisor frees the id of {}", name);
    freed = run.rig.status->swTopoIdDel(name);
  } else {
    const auto firstChoice = static_cast<U16>(1 + dice.below(topologyNames.size()));
    run.tell("the active supervisor sees to {}, with ids from {}", name, firstChoice);
    freed = run.rig.publishAsPeer(name, firstChoice);
  }
  // A running agent whose topology is gone from the configuration needs no leave. In the other
  // cases, not running or configured again, it may have missed that the topology went.
  const bool unseen =
      run.rig.phase() != Phase::running || run.rig.chassis->brTopoConfig()->topoConfigHas(name);
  if (freed.isNull() || !unseen) return;
  // The leave lasts until some topology holds the freed id again. Everything is captured by value,
  // as the judge asks after this function has returned.
  const auto unheld = [status = run.rig.status, freed] {
    for (const auto& [_, id] : status->swTopoIdIterator()) {
      if (id == freed) return false;
    }
    return true;
  };
  run.judge.grantWhile(idFreedByActive, unheld, freed);
}

// The agent and its loop.

void stopAgent(Run& run, Dice& dice) {
  if (run.rig.phase() == Phase::stopped) return;
  const bool midway = dice.oneIn(6);
  run.tell("stop the agent{}", midway ? " as it begins to change the port map" : "");
  // The phase must be read before stopAgent(), which moves it on.
  if (run.rig.phase() == Phase::built) run.took("starts aborted before doInit");
  run.rig.chassis->stopAgent();
  // Written after the stop, this leaves the status as an agent would that went down with its port
  // map half changed. The next start has to cope with it.
  if (midway) run.rig.status->portMapValidIs(false);
}

/// Another host may give the agent a card before it initialises the agent.
void handOverEarly(Run& run, Host::Card& card) {
  // A card with a cellSm has been handed over already, so calling this for every card in the
  // chassis does no harm.
  if (card.cellSm()) return;
  run.tell("hand {} over before the agent is initialised", card.name());
  run.took("cards handed over before the agent is initialised");
  run.rig.chassis->handOverCard(card.slotId().value());
}

void handOverEarly(Run& run, Dice& dice) {
  const auto card = someCard(run, dice);
  // Early means built but not initialised; in any other phase nothing happens.
  if (run.rig.phase() == Phase::built && card) handOverEarly(run, *card);
}

void bringAgentUp(Run& run, Dice& dice) {
  if (run.rig.phase() == Phase::stopped) {
    run.buildAgent(/*slowCopier=*/dice.oneIn(2));
    // In one case out of three the agent stays built but not initialised, so that other changes
    // can come in between. A later call finds it in that phase and goes on from there.
    if (dice.oneIn(3)) return;
  }
  if (run.rig.phase() != Phase::built) return;
  if (dice.oneIn(2)) {
    for (const auto& [_, card] : run.rig.chassis->cardIterator()) handOverEarly(run, *card);
  }
  // Must come before initAgent(), since the cards are held back from the next start on.
  if (dice.oneIn(4)) holdCardsBack(run);
  run.initAgent();
}

/// The links-up monitor first passes so long after a start, and a switchover stage's deadline
/// comes so long after the stage is armed.
constexpr U32 firstLinksUpPass = 300;
constexpr U32 stageTimeout = 30;

/// Now and then the loop runs past a switchover stage's deadline, or past the links-up monitor's
/// first pass.
void runLoop(Run& run, Dice& dice) {
  // The loop does not run between construction and initialisation, but it does run while the agent
  // is stopped.
  if (run.rig.phase() == Phase::built) return;
  if (dice.oneIn(40)) {
    // Gives 300 to 599 seconds, so a long wait always reaches the monitor's first pass.
    const U32 seconds = firstLinksUpPass + dice.below(firstLinksUpPass);
    run.tell("wait {} s", seconds);
    run.took("long waits, past the links-up monitor's first pass");
    Zyl::activityManager().advance(seconds);
  } else if (dice.oneIn(5)) {
    // One such wait in four is drawn from 1 to 90 seconds, the others from 1 to 30. Only the first
    // kind can go past the deadline, and 30 seconds exactly is not counted as past it.
    const U32 seconds = 1 + dice.below(dice.oneIn(4) ? 3 * stageTimeout : 30);
    run.tell("wait {} s", seconds);
    if (seconds > stageTimeout) run.took("waits past a switchover stage's deadline");
    Zyl::activityManager().advance(seconds);
  } else {
    run.tell("run one pass");
    Zyl::activityManager().runPass();
  }
}

void check(Run& run, Dice&) {
  if (run.rig.phase() == Phase::running) run.check();
}

void restartUnchanged(Run& run, Dice&) {
  if (run.rig.phase() != Phase::running || run.driver == Driver::failing) return;
  // The state is checked before the restart, so that trouble which was already there is not put
  // down to the restart. The check after it then speaks for the restarted agent.
  run.check();
  if (!isFitForHitlessRestart(run.rig)) return;
  run.tell("restart over the same inputs");
  checkHitlessRestart(run.rig, run.judge);
  // checkHitlessRestart() restarts the agent on the rig directly, so the run has to be told before
  // it checks again.
  run.noteAgentStarted();
  run.check();
}

void exhaustTopologyIds(Run& run, Dice&) {
  // On a standby the active supervisor sees to the ids, as hearFromActive() plays out, so the
  // agent there is not asked for them.
  if (run.rig.phase() != Phase::running || run.rig.standby()) return;
  run.tell("take every topology id and give it back");
  checkEveryTopologyIdIsToBeHad(run.rig, run.judge);
}

// Default arguments are not part of a function's type, so a function with a third parameter cannot
// stand in the table itself. These wrappers fit the signature and leave `removals` at true.
void changeIpInterfaceByKey(Run& run, Dice& dice) { changeIpInterface(run, dice); }

void changeVirtualCableByKey(Run& run, Dice& dice) { changeVirtualCable(run, dice); }

void changeHashingProfilesByKey(Run& run, Dice& dice) { changeHashingProfiles(run, dice); }

void changeSlotHashingByKey(Run& run, Dice& dice) { changeSlotHashing(run, dice); }

struct Change {
  // Relative to the sum of all weights, not a percentage; raising one makes every other change
  // rarer.
  U32 weight;
  // The exact signature also picks the right overload where a name has several, as joinLag and
  // setPortState do.
  void (*make)(Run&, Dice&);
};

// The weights allow for the draws that come to nothing.
// clang-format off
constexpr Change changes[] = {
    {60, insertLinecard}, {15, insertFabricCard}, {15, pullCard}, {60, changeReadiness},
    {15, completeDescription}, {8, replaceLinecard}, {15, syncHardwareShadow},
    {20, changeOperatingMode}, {50, changeCardPort},
    {80, addLag}, {15, removeLag}, {200, joinLag}, {400, leaveLag}, {15, configurePort},
    {40, dropPortConfig}, {5, changeBridgeMac},
    {30, addTopology}, {5, removeTopology}, {20, mapVlan}, {15, unmapVlan}, {140, setPortState},
    {50, removeTopologyPort},
    {40, route}, {30, unroute}, {10, changeRouting}, {15, changeQosMap}, {10, changeVirtualRouterMac}, {20, changeIpInterfaceByKey}, {150, changeKernelDevice},
    {25, changeVirtualCableByKey}, {3, changeTpid},
    {20, reportFabricProblem}, {3, resetFabricByHand}, {3, silenceFabricCard},
    {20, changeRole}, {15, changeSwitchoverStage}, {40, hearFromActive},
    {20, stopAgent}, {120, bringAgentUp}, {80, runLoop},
    {100, check}, {10, restartUnchanged}, {1, exhaustTopologyIds},
    // What our own host never does.
    {15, noticeLags}, {40, noticeLagMembers}, {15, noticePortConfigs}, {30, noticeTopologyPorts},
    {10, noticeIpInterfaces}, {10, noticePimGroups}, {10, noticeQosMaps},
    {30, handOverEarly}, {60, repointInput}, {40, changeVrrpMac}, {60, misbehave},
    {50, tamper}, {5, repointFruConfig},
    {5, changeHashingProfilesByKey}, {15, changeHashingField}, {10, changeSlotHashingByKey},
    {10, changeSampling}, {10, changeSnooping}, {30, changeVrrpConfig},
    {5, noticeHashingProfiles}, {5, noticeSlotHashing},
    {30, handOverLate}, {8, abortStart}, {10, forgetUnseenPortChange}, {6, restartDuringReset},
    {10, takeLimitsAway}, {5, writeLimitsInPlace}, {10, answerCablesOutOfOrder},
    {10, noticeVrrpInterfaces}, {10, noticeVrrpGroups}, {10, noticeVrrpAddresses},
    {8, changeMlagConfig}, {12, changeMlagStatus}, {10, changeTeskConfig},
    {15, changeFabricSettings}, {5, followOldestFap}, {10, receiveSamples}, {15, changeCardSflow},
    {20, changeCliConfig}, {15, makeCliRequest}, {10, changeCoprocessor},
    {8, changeDmaHealthConfig}, {20, changeCpuFabricCounters}, {20, changeLinkStatus},
    {10, runAgentCommand}, {30, changeLagLimits},
};
// clang-format on

}  // namespace

// Makes one weighted draw from the table and calls that change, which may find nothing legal to do
// and leave the run as it was.
void change(Run& run, Dice& dice) {
  U32 total = 0;
  // The sum is taken from the table itself, so entries can be added or reweighted without touching
  // anything else.
  for (const Change& candidate : changes) total += candidate.weight;
  U32 draw = dice.below(total);
  for (const auto& [weight, make] : changes) {
    // With the first weights 60, 15 and 15, a draw of 70 fails against 60 and becomes 10, which is
    // below 15, so insertFabricCard is made. As the draw is below the total, some entry always
    // takes it.
    if (draw < weight) return make(run, dice);
    draw -= weight;
  }
}

}  // namespace Simulation
