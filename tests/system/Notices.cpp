// Another host may gather its writes and tell a collection's watchers of them as a whole.

#include <algorithm>

#include "agent/AgentSm.gen.h"
#include "agent/Root.gen.h"
#include "bridging/BridgingSm.gen.h"
#include "bridging/Topology.gen.h"
#include "entities/Fhrp.gen.h"
#include "entities/Ip.gen.h"
#include "entities/Lag.gen.h"
#include "entities/Qos.gen.h"
#include "entities/SandConfig.gen.h"
#include "routing/Pim.gen.h"
#include "routing/VirtualRmac.gen.h"
#include "routing/VrrpConfig.gen.h"
#include "system/Changes.h"
#include "system/Excuses.h"
#include "system/Notice.h"

namespace Simulation {
namespace {

constexpr std::string_view changesInNotices = "changes inside whole-collection notices";
constexpr U32 mostChangesInANotice = 3;

Zyl::Ptr<AgentCreator> creator(const Run& run) {
  return Zyl::uncheckedCast<AgentCreator>(run.rig.chassis->creator());
}

/// Makes a few of one kind of change, and counts them if any was made.
template <class Change>
bool gather(Run& run, Dice& dice, std::string_view kind, Change change) {
  const size_t told = run.story.size();
  const U32 changes = 1 + dice.below(mostChangesInANotice);
  for (U32 made = 0; made < changes; ++made) change();
  if (run.story.size() == told) return false;
  run.took(kind);
  run.tally.paths[changesInNotices] += run.story.size() - told;
  return true;
}

/// Tells the story of a notice only when it carries a change. `kind` names the collection for
/// the tally, `collection` the one of this notice.
template <class Change, class NotifyAll>
void sendAsNotice(Run& run, Dice& dice, Notice& notice, std::string_view kind,
                  const std::string& collection, Change change, NotifyAll notifyAll) {
  run.tell("the next changes arrive as one notice of {}", collection);
  if (!gather(run, dice, kind, change)) {
    run.story.pop_back();
    return;
  }
  run.tell("{}: told as a whole", collection);
  notice.send(notifyAll);
}

/// The ports of the LAG that hold a usable id.
/// A contested member counts, as the walk finds the LAG full while one still holds its id.
std::set<IntfId> idHolders(const Run& run, IntfId lag) {
  std::set<IntfId> holders;
  const auto placed = run.rig.status->lagStatus(lag);
  if (!placed) return holders;
  for (const auto& [port, id] : placed->memberIdIterator()) {
    if (id.value() < run.rig.maxMembersPerLag()) holders.insert(port);
  }
  for (const IntfId port : run.rig.membersOf(lag)) {
    if (run.rig.isContested(port)) holders.insert(port);
  }
  return holders;
}

/// The whole list is walked in order before those who left give up their ids, so a port that
/// joined in the same notice as others left may find the LAG full at its turn.
void excuseOverflow(Run& run, IntfId lag, const std::set<IntfId>& holdersBefore) {
  const Intfs after = run.rig.membersOf(lag);
  const bool anyLeft = std::ranges::any_of(
      holdersBefore, [&](IntfId port) { return std::ranges::find(after, port) == after.end(); });
  if (!anyLeft) return;
  const std::set<IntfId> holdersAfter = idHolders(run, lag);
  size_t held = holdersBefore.size();
  for (const IntfId port : after) {
    if (holdersBefore.contains(port)) continue;
    if (holdersAfter.contains(port)) {
      ++held;
    } else if (held >= run.rig.maxMembersPerLag() && !run.rig.isContested(port)) {
      grantOverflow(run.rig, run.judge, lag, port);
    }
  }
}

/// Inside a notice of a LAG's members the agent still hears other changes by key, at once: a
/// change of configuration may place the LAG anew, and its new machine hears the joins that follow,
/// or it may take another LAG's claim on a member away. A member whose claim becomes the LAG's
/// alone while every usable id is held is left out, and is not given an id later.
class SoleClaims {
 public:
  SoleClaims(Run& run, IntfId lag) : run_(run), lag_(lag), held_(lagMachine(run.rig, lag)) {
    if (run.rig.status->lagStatusHas(lag)) {
      for (const IntfId port : run.rig.membersOf(lag)) heard_.insert(port);
    }
    sole_ = soleClaims();
  }

  void afterChange() {
    const Intfs members = run_.rig.membersOf(lag_);
    const auto machine = lagMachine(run_.rig, lag_);
    std::erase_if(heard_, [&](IntfId port) { return std::ranges::count(members, port) == 0; });
    if (machine && machine != held_.lock()) heard_.insert(members.begin(), members.end());
    const std::set<IntfId> sole = soleClaims();
    const auto placed = run_.rig.status->lagStatus(lag_);
    const bool full = idHolders(run_, lag_).size() >= run_.rig.maxMembersPerLag();
    for (const IntfId port : sole) {
      if (!sole_.contains(port) && full && !placed->memberIdHas(port)) {
        grantOverflow(run_.rig, run_.judge, lag_, port);
      }
    }
    sole_ = sole;
  }

 private:
  std::set<IntfId> soleClaims() const {
    std::set<IntfId> sole;
    if (!run_.rig.status->lagStatusHas(lag_)) return sole;
    for (const IntfId port : heard_) {
      if (!run_.rig.isContested(port)) sole.insert(port);
    }
    return sole;
  }

  Run& run_;
  const IntfId lag_;
  const Zyl::Link<EthLagIntfStatusSm> held_;
  std::set<IntfId> heard_;
  std::set<IntfId> sole_;
};

Zyl::Ptr<BridgingSm> bridgingSm(const Run& run) {
  return run.rig.chassis->creator() ? creator(run)->bridgingSm() : nullptr;
}

using VrrpReactor = Hardware::Sand::AradVirtualRmacConfigReactor;

Zyl::Ptr<VrrpReactor> vrrpReactor(const Run& run) {
  const auto machine = Zyl::uncheckedCast<Hardware::Sand::AradVirtualRmacCompatibilitySm>(
      run.rig.chassis->virtualRmacSm());
  return machine ? machine->aradVirtualRmacConfigReactor() : nullptr;
}

Zyl::Ptr<VrrpReactor::ZylVrrpIntfConfig> vrrpIntfWatcher(const Run& run, IntfId intf) {
  const auto reactor = vrrpReactor(run);
  const auto top = reactor ? reactor->zylVrrpConfig() : nullptr;
  return top ? top->zylVrrpIntfConfig(intf) : nullptr;
}

}  // namespace

void noticeLags(Run& run, Dice& dice) {
  const auto dir = run.rig.chassis->ethLagIntfStatusDir();
  Notice notice;
  notice.holdOff(bridgingSm(run), &BridgingSm::zylEthLagIntfStatusDir);
  sendAsNotice(
      run, dice, notice, "whole-collection notices of the LAGs", "the LAGs",
      [&] { dice.oneIn(3) ? removeLag(run, dice) : addLag(run, dice); },
      [&] { dir->intfStatusNotifyAll(); });
}

void noticeLagMembers(Run& run, Dice& dice) {
  const IntfId lag = dice.pick(allLags());
  const auto listed = run.rig.chassis->ethLagIntfStatusDir()->intfStatus(lag);
  if (!listed) return;
  Notice notice;
  if (const auto manager = bridgingSm(run)) {
    notice.holdOff(manager->ethLagIntfStatusSm(lag), &EthLagIntfStatusSm::zylEthLagIntfStatus);
  }
  const std::set<IntfId> before = idHolders(run, lag);
  SoleClaims claims(run, lag);
  sendAsNotice(
      run, dice, notice, "whole-collection notices of a LAG's members",
      Zyl::format("the members of {}", lag),
      [&] {
        dice.oneIn(2) ? joinLag(run, dice, lag) : leaveLag(run, dice, lag);
        claims.afterChange();
      },
      [&] { listed->memberNotifyAll(); });
  excuseOverflow(run, lag, before);
}

void noticePortConfigs(Run& run, Dice& dice) {
  const auto dir = run.rig.chassis->lagConfigDir();
  Notice notice;
  notice.holdOff(bridgingSm(run), &BridgingSm::zylLagConfigDir);
  sendAsNotice(
      run, dice, notice, "whole-collection notices of the ports' LAG configuration",
      "the ports' LAG configuration",
      [&] { dice.oneIn(2) ? dropPortConfig(run, dice) : configurePort(run, dice); },
      [&] { dir->phyIntfNotifyAll(); });
}

void noticeTopologyPorts(Run& run, Dice& dice) {
  const auto topology = someTopology(run, dice);
  if (!topology) return;
  Notice notice;
  if (run.rig.chassis->creator() && creator(run)->tsmm()) {
    notice.holdOff(creator(run)->tsmm()->topoSm(topology->name()), &TopoSm::zylTopoConfig);
  }
  sendAsNotice(
      run, dice, notice, "whole-collection notices of a topology's ports",
      Zyl::format("the ports of {}", topology->name()),
      [&] {
        dice.oneIn(3) ? removeTopologyPort(run, dice, topology) : setPortState(run, dice, topology);
      },
      [&] { topology->topoPortConfigNotifyAll(); });
}

/// The whole list's handler does not look for the interfaces that left it: our host tells of each
/// of those by key.
void noticeIpInterfaces(Run& run, Dice& dice) {
  const auto ip = run.rig.chassis->ipStatus();
  Notice notice;
  if (run.rig.chassis->agentSm()) {
    notice.holdOff(Zyl::uncheckedCast<AgentSm>(run.rig.chassis->agentSm()), &AgentSm::zylIpStatus);
  }
  sendAsNotice(
      run, dice, notice, "whole-collection notices of the IP interfaces", "the IP interfaces",
      [&] { changeIpInterface(run, dice, /*removals=*/false); },
      [&] { ip->ipIntfStatusNotifyAll(); });
}

void noticePimGroups(Run& run, Dice& dice) {
  const auto ip = run.rig.chassis->ipStatus();
  if (ip->ipIntfStatusCount() == 0) return;
  U32 place = dice.below(ip->ipIntfStatusCount());
  Zyl::Ptr<Ip::IpIntfStatus> status;
  for (const auto& [_, candidate] : ip->ipIntfStatusIterator()) {
    if (place-- == 0) status = candidate;
  }
  Notice notice;
  if (const auto agent = Zyl::uncheckedCast<AgentSm>(run.rig.chassis->agentSm())) {
    for (const auto& [_, machine] : agent->ipIntfStatusSmIterator()) {
      if (machine->intfId() == status->intfId())
        notice.holdOff(machine, &IpIntfStatusSm::zylIpIntfStatus);
    }
  }
  sendAsNotice(
      run, dice, notice, "whole-collection notices of an IP interface's groups",
      Zyl::format("the groups of {}", status->intfId()),
      [&] {
        const Umbric::IpAddr group(dice.oneIn(2) ? "224.0.0.13" : "224.0.0.5");
        const bool joins = !status->mcaddrHas(group);
        run.tell("{} {} {}", status->intfId(), joins ? "joins" : "leaves", group);
        if (joins) {
          status->mcaddrIs(group, true);
        } else {
          status->mcaddrDel(group);
        }
      },
      [&] { status->mcaddrNotifyAll(); });
}

void noticeQosMaps(Run& run, Dice& dice) {
  const bool cos = dice.oneIn(2);
  const auto qos = run.rig.chassis->qosStatus();
  Notice notice;
  if (run.rig.chassis->agentSm()) {
    notice.holdOff(Zyl::uncheckedCast<AgentSm>(run.rig.chassis->agentSm()), &AgentSm::zylQosStatus);
  }
  sendAsNotice(
      run, dice, notice, "whole-collection notices of a QoS map",
      cos ? "the COS map" : "the DSCP map", [&] { changeQosMap(run, dice, cos); },
      [&] { cos ? qos->cosToTcMapNotifyAll() : qos->dscpToTcMapNotifyAll(); });
}

/// The whole list's handler revisits the slots of the profiles present now: our host tells of a
/// profile that went by key.
void noticeHashingProfiles(Run& run, Dice& dice) {
  const auto cli = run.rig.chassis->sysCliConfig();
  Notice notice;
  if (const auto agent = Zyl::uncheckedCast<AgentSm>(run.rig.chassis->agentSm())) {
    notice.holdOff(agent, &AgentSm::zylSysCliConfig);
  }
  sendAsNotice(
      run, dice, notice, "whole-collection notices of the LAG hashing profiles",
      "the LAG hashing profiles", [&] { changeHashingProfiles(run, dice, /*removals=*/false); },
      [&] { cli->lagHashingProfilesNotifyAll(); });
}

/// As with the profiles, a slot whose entry went is not revisited.
void noticeSlotHashing(Run& run, Dice& dice) {
  const auto config = run.rig.chassis->loadBalanceConfig();
  Notice notice;
  if (const auto agent = Zyl::uncheckedCast<AgentSm>(run.rig.chassis->agentSm())) {
    notice.holdOff(agent, &AgentSm::zylLoadBalanceConfig);
  }
  sendAsNotice(
      run, dice, notice, "whole-collection notices of the slots' LAG hashing",
      "the slots' LAG hashing", [&] { changeSlotHashing(run, dice, /*removals=*/false); },
      [&] { config->slotConfigNotifyAll(); });
}

void noticeVrrpInterfaces(Run& run, Dice& dice) {
  const auto config = run.rig.chassis->fhrpConfig()->vrrpConfig();
  Notice notice;
  if (const auto reactor = vrrpReactor(run)) {
    notice.holdOff(reactor->zylVrrpConfig(), &VrrpReactor::ZylVrrpConfig::zylConfig);
  }
  sendAsNotice(
      run, dice, notice, "whole-collection notices of the VRRP interfaces", "the VRRP interfaces",
      [&] { changeVrrpConfig(run, dice); }, [&] { config->vrrpIntfConfigNotifyAll(); });
}

void noticeVrrpGroups(Run& run, Dice& dice) {
  const IntfId intf = dice.pick(vrrpIntfs);
  const auto intfConfig = run.rig.chassis->fhrpConfig()->vrrpConfig()->vrrpIntfConfig(intf);
  if (!intfConfig) return;
  Notice notice;
  notice.holdOff(vrrpIntfWatcher(run, intf), &VrrpReactor::ZylVrrpIntfConfig::zylConfig);
  sendAsNotice(
      run, dice, notice, "whole-collection notices of an interface's VRRP groups",
      Zyl::format("the VRRP groups of {}", intf), [&] { changeVrrpConfig(run, dice); },
      [&] { intfConfig->virtualRouterConfigNotifyAll(); });
}

/// Only the address lists are told as a whole: a primary address changed unannounced would stay
/// unheard.
void noticeVrrpAddresses(Run& run, Dice& dice) {
  const IntfId intf = dice.pick(vrrpIntfs);
  const Routing::Fhrp::VrId group(dice.pick(vrrpGroups));
  const auto intfConfig = run.rig.chassis->fhrpConfig()->vrrpConfig()->vrrpIntfConfig(intf);
  const auto router = intfConfig ? intfConfig->virtualRouterConfig(group) : nullptr;
  if (!router) return;
  const bool ip6 = dice.oneIn(2);
  Notice notice;
  if (const auto watcher = vrrpIntfWatcher(run, intf)) {
    notice.holdOff(watcher->zylVrrpVirtualRouterConfig(group),
                   &VrrpReactor::ZylVrrpVirtualRouterConfig::zylConfig);
  }
  sendAsNotice(
      run, dice, notice, "whole-collection notices of a VRRP group's addresses",
      Zyl::format("the {} addresses of VRRP group {} of {}", ip6 ? "IPv6" : "IPv4", group, intf),
      [&] {
        const U32 host = 1 + dice.below(2);
        if (ip6) {
          const Umbric::Ip6Addr addr(Zyl::format("fe80::{}:{}", group.value(), host));
          const bool add = !router->ip6AddrsHas(addr);
          run.tell("VRRP group {} of {} {} {}", group, intf, add ? "gains" : "loses", addr);
          add ? router->ip6AddrsIs(addr, true) : void(router->ip6AddrsDel(addr));
        } else {
          const Umbric::IpAddr addr(Zyl::format("10.0.{}.{}", group.value(), host));
          const bool add = !router->secondaryAddrsHas(addr);
          run.tell("VRRP group {} of {} {} {}", group, intf, add ? "gains" : "loses", addr);
          add ? router->secondaryAddrsIs(addr, true) : void(router->secondaryAddrsDel(addr));
        }
      },
      [&] { ip6 ? router->ip6AddrsNotifyAll() : router->secondaryAddrsNotifyAll(); });
}

}  // namespace Simulation
