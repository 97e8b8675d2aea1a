#include "system/Excuses.h"

#include <algorithm>
#include <functional>
#include <set>
#include <type_traits>

#include "agent/AgentSm.gen.h"
#include "agent/Root.gen.h"
#include "cells/CellSm.gen.h"
#include "chassis/ByName.h"
#include "entities/Cell.gen.h"
#include "entities/Redundancy.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/Stage.gen.h"
#include "entities/VirtualCable.gen.h"
#include "routing/VirtualRmac.gen.h"
#include "routing/VrrpConfig.gen.h"
#include "system/Checks.h"

namespace Simulation {
namespace {

bool isStopped(const Rig& rig) { return rig.phase() == Rig::Phase::stopped; }

void excuseSoftwareLag(const Rig& rig, Judge& judge, const LagStatus& lag, IntfId member) {
  const SystemPhyPortId destination = lag.lagDestId().systemPhyPortId();
  if (!destination.isNull() && rig.status->intfName(destination) != member) {
    judge.grant(portShared, destination);
  }
}

void excuseLags(const Rig& rig, Judge& judge) {
  for (const IntfId lag : allLags()) {
    const auto placed = rig.status->lagStatus(lag);
    if (!placed) continue;
    const Intfs members = rig.membersOf(lag);
    if (rig.isFull(lag)) {
      for (const IntfId port : members) {
        if (!placed->memberIdHas(port) && !rig.isContested(port))
          grantOverflow(rig, judge, lag, port);
      }
    }
    if (placed->lagDestId().hwLag()) continue;
    if (isStopped(rig) && rig.wantsHardware(lag)) {
      const std::string list = rig.memberList(lag);
      const auto waits = [&rig, lag, list] {
        const auto stillPlaced = rig.status->lagStatus(lag);
        return stillPlaced && !stillPlaced->lagDestId().hwLag() && rig.memberList(lag) == list;
      };
      judge.grantWhile(grewUnseen, waits, lag, list);
    }
    if (!members.empty()) excuseSoftwareLag(rig, judge, *placed, members.front());
  }
}

/// While the map is invalid, a topology may still know the port under any id of its slot.
std::vector<U16> systemPortsKnownFor(const Rig& rig, IntfId port) {
  if (!rig.status->portMapValid()) return systemPortsOf(slotOf(port));
  return {rig.status->systemPhyPortId(port).value()};
}

/// Whether the port may be known by the system port, as `systemPortsKnownFor` tells, given
/// whether the system port is one of its slot's.
bool isKnownBy(const Rig& rig, IntfId port, U16 sysPort, bool ofSlot) {
  if (!rig.status->portMapValid()) return ofSlot;
  return rig.status->systemPhyPortId(port).value() == sysPort;
}

std::set<IntfId> memberIdHolders(const Rig& rig) {
  std::set<IntfId> holders;
  for (const auto& [_, lag] : rig.status->lagStatusIterator()) {
    for (const auto& [port, _] : lag->memberIdIterator()) holders.insert(port);
  }
  return holders;
}

/// A member's machine writes its port no more, and its LAG's writes go elsewhere when it is in
/// hardware: the port keeps the state that the member's own configuration last asked for, also
/// once that configuration has gone, until it leaves the LAG or the map takes the port from it.
/// While the map is invalid, the members of a slot share the ports that they may be known by, so
/// each member is a subject of its own.
void excuseMembers(const Rig& rig, Judge& judge) {
  const std::set<IntfId> holders = memberIdHolders(rig);
  for (const IntfId port : allPorts()) {
    if (!holders.contains(port)) continue;
    for (const auto& [name, topology] : rig.chassis->brTopoConfig()->topoConfigIterator()) {
      const auto own = topology->topoPortConfig(port);
      if (!own || own->state() != Bridging::Topology::PortState::forwarding) continue;
      for (const U16 sysPort : systemPortsKnownFor(rig, port)) {
        // A grant that has not lapsed already lasts on the same condition.
        if (judge.plead(memberKeepsState, name, sysPort, port)) continue;
        const bool ofSlot = std::ranges::count(systemPortsOf(slotOf(port)), sysPort) == 1;
        const auto keeps = [&rig, port, sysPort, ofSlot] {
          return rig.holdsMemberId(port) && isKnownBy(rig, port, sysPort, ofSlot);
        };
        judge.grantWhile(memberKeepsState, keeps, name, sysPort, port);
      }
    }
  }
}

/// What changes while no agent runs, for as long as nothing touches it again.
void excuseUnseenChanges(const Rig& rig, Judge& judge) {
  const auto table = rig.chassis->intfVlanIdTable();
  for (const auto& [intf, vlan] : table->internalVlanIdIterator()) {
    const std::string bound = rig.driver->routedPort(vlan.value());
    const std::function<bool()> routesThere = [table, intf, id = Bridging::VlanId(vlan.value())] {
      return table->routedPortName(id) == intf;
    };
    if (bound.starts_with(intfDeviceName(intf) + '.'))
      judge.grantWhile(mistakenForParent, routesThere, vlan, bound);
    if (isLag(intf) && !bound.empty())
      judge.grantWhile(lagBindingInherited, routesThere, vlan, intfDeviceName(intf));
  }
}

/// The start flags the slots that the map records if the map was invalid when the agent was
/// built, even where a card handed over before the start has declared it valid since.
void excuseCards(const Rig& rig, Judge& judge) {
  const Zyl::String8 updater = rig.status->macTableUpdater();
  const auto gone = [&rig, updater] {
    return rig.status->macTableUpdater() == updater &&
           !rig.chassis->sysSliceConfig()->cellConfigHas(updater);
  };
  if (gone()) judge.grantWhile(updaterPulledUnseen, gone, updater);
  if (rig.mapValidWhenBuilt()) return;
  const auto invalid = [&rig] { return !rig.status->portMapValid(); };
  judge.grantWhile(awaitsCard, invalid);
  for (const auto& [name, record] : rig.status->slotInfoIterator()) {
    if (rig.chassis->sysSliceConfig()->cellConfigHas(name))
      judge.grantWhile(awaitsCard, invalid, record.slotId());
  }
}

/// A mapped card's port that another card's port held waits under the name that the agent refused
/// it: a new name, given while the limits are away, is heard only once they are handed back.
void excuseRenamedRefusedPorts(const Rig& rig, Judge& judge, const Host::Card& card) {
  const Zyl::Link<CellSm> machine(Zyl::uncheckedCast<CellSm>(card.cellSm()));
  for (const auto& [_, fap] : card.status()->fapStatusIterator()) {
    for (const auto& [sysPort, port] : fap->portStatusIterator()) {
      if (port->portType() != PortType::ethernet || rig.status->intfNameHas(sysPort)) continue;
      const auto unheard = [&rig, machine, port, sysPort] {
        const auto held = machine.lock();
        return limitsAway(rig) && held && held->refusedPort(IntfId(port->intfName())) != sysPort;
      };
      if (unheard())
        judge.grantWhile(waitsForLimits, unheard, card.slotId().value(), sysPort.value());
    }
  }
}

/// A ready card that the agent has not taken in, or that is held back, while its limits are away.
void excuseWaitingCards(const Rig& rig, Judge& judge) {
  if (!limitsAway(rig)) return;
  for (const auto& [slot, card] : rig.chassis->cardIterator()) {
    const bool mapped = rig.status->slotInfoHas(card->name()) &&
                        rig.status->slotInfo(card->name()).slotState() == SlotState::mapped;
    const bool ready = card->status()->hwState() == Cell::HwState::ready;
    if (!card->cellSm() || (ready && !mapped)) grantWaitForLimits(rig, judge, slot.value());
    if (card->cellSm() && ready && mapped) excuseRenamedRefusedPorts(rig, judge, *card);
  }
}

/// While the map is invalid, the topologies write no system port of a card.
void excuseInvalidMap(const Rig& rig, Judge& judge) {
  if (rig.status->portMapValid()) return;
  for (const U32 slot : linecardSlots) {
    for (const U16 port : systemPortsOf(slot)) judge.grant(mapInvalid, port);
  }
}

/// A reactor pointed at a configuration that holds neither VRRP nor Tesk sees both go at once,
/// and tells of neither; it says no more until VRRP gives way again.
/// A mapped class's COS in the driver, which it keeps once no COS maps to it, until it is given
/// another.
void excuseUnmappedClasses(const Rig& rig, Judge& judge) {
  const auto configured = rig.chassis->qosStatus();
  const auto chip = rig.chassis->qosHwStatus();
  for (U8 cos = 0; cos <= Qos::Cos::max().value(); ++cos) {
    Qos::TrafficClass tc = configured->cosToTcMap(Qos::Cos(cos));
    if (tc == Qos::TrafficClass::invalid()) tc = chip->defaultCosToTc(Qos::Cos(cos));
    grantCosSent(rig, judge, tc.value());
  }
}

void excuseUntoldConflictEnd(const Rig& rig, Judge& judge) {
  const auto sm = Zyl::dynamicCast<AradVirtualRmacCompatibilitySm>(rig.chassis->virtualRmacSm());
  const auto reactor = sm ? sm->aradVirtualRmacConfigReactor() : nullptr;
  if (!reactor || reactor->config() == rig.chassis->fhrpConfig()) return;
  judge.grantWhile(
      conflictEndUntold, [&rig] { return !vrrpGivesWay(rig); }, "VRRP");
}

}  // namespace

Zyl::Ptr<EthLagIntfStatusSm> lagMachine(const Rig& rig, IntfId lag) {
  const auto creator = Zyl::uncheckedCast<AgentCreator>(rig.chassis->creator());
  const auto manager = creator ? creator->bridgingSm() : nullptr;
  return manager ? manager->ethLagIntfStatusSm(lag) : nullptr;
}

namespace {

/// A mark of what a watch reads every round, cheap enough to take that often: equal readings give
/// equal marks.
class Fingerprint {
 public:
  template <typename... Values>
  void add(const Values&... values) {
    (mix(hashOf(values)), ...);
  }
  size_t value() const { return value_; }

 private:
  template <typename T>
  static size_t hashOf(const T& value) {
    if constexpr (std::is_enum_v<T>) {
      return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (requires { value.value(); }) {
      return hashOf(value.value());
    } else {
      return std::hash<T>{}(value);
    }
  }
  // Folded in as FNV-1a folds in bytes, a whole hash at a time.
  static constexpr size_t offsetBasis = 0xcbf29ce484222325;
  static constexpr size_t prime = 0x100000001b3;
  void mix(size_t hash) { value_ = (value_ ^ hash) * prime; }

  size_t value_ = offsetBasis;
};

/// What a pass of the links-up monitor reads: the handed-over cards' ports, their links, the
/// number of cores and the scheme.
size_t linksUpInputs(const AgentSm& agent) {
  Fingerprint read;
  if (agent.systemLimits()) read.add(agent.systemLimits()->maxCoresInSystem());
  if (agent.sysCliConfig()) read.add(agent.sysCliConfig()->voqSchedulingScheme());
  for (const auto& [slot, cell] : agent.cellSmIterator()) {
    if (!cell->status()) continue;
    for (const auto& [_, fap] : cell->status()->fapStatusIterator()) {
      for (const auto& [sysPort, port] : fap->portStatusIterator()) {
        read.add(sysPort, port->intfName(), port->portType(), port->systemCoreId(), port->speed());
      }
    }
  }
  if (!agent.ethIntfStatusDir()) return read.value();
  for (const auto& [intf, link] : agent.ethIntfStatusDir()->intfStatusIterator()) {
    read.add(intf, link->linkStatus());
  }
  return read.value();
}

/// What the passes publish. A card that goes takes its cores' bandwidths with it, between passes.
std::string linksUpOutputs(const Status& status) {
  std::string left;
  for (const auto& [core, bandwidth] : status.fapVoqSchedBandwidthIterator()) {
    left += Zyl::format("{} {}; ", core, bandwidth);
  }
  for (const auto& [intf, factor] : status.fapVoqSchedLinkUpIterator()) {
    left += Zyl::format("{} {}; ", intf, factor);
  }
  return left;
}

}  // namespace

void watchLinksUpPasses(const Rig& rig, LinksUpWatch& watch) {
  const auto agent = Zyl::uncheckedCast<AgentSm>(rig.chassis->agentSm());
  if (!agent) return void(watch = {});
  const size_t read = linksUpInputs(*agent);
  const double due = agent->zylLinksUpMonitorClock().timeMin();
  // A pass re-arms the monitor; within one round it may have come before a change or after it.
  if (due != watch.due) {
    watch.readAtPass = read == watch.seen ? std::optional(read) : std::nullopt;
    watch.leftAtPass = linksUpOutputs(*rig.status);
  }
  watch.due = due;
  watch.seen = read;
}

bool linksUpPassPending(const Rig& rig, const LinksUpWatch& watch) {
  const auto agent = Zyl::uncheckedCast<AgentSm>(rig.chassis->agentSm());
  return agent && (watch.due == Zyl::endOfTime || watch.readAtPass != linksUpInputs(*agent) ||
                   watch.leftAtPass != linksUpOutputs(*rig.status));
}

namespace {

constexpr const char* normalStage = "HwSyncWaitNormal";
constexpr const char* slowStage = "HwSyncWaitForSlowCards";

bool isStageComplete(const Rig& rig, const char* stage) {
  const auto agent = rig.chassis->switchoverAgentConfig()->agent("ForwardingAgent");
  const auto event = agent ? agent->stage(stage) : nullptr;
  return event && event->complete("default");
}

/// Every entry of the two card directories: a change of any of them runs a pass.
size_t stageCards(const Rig& rig) {
  Fingerprint cards;
  for (const auto& dir : {rig.chassis->fapStatusDir(), rig.chassis->feStatusDir()}) {
    for (const auto& [name, entity] : dir->entityPtrIterator()) {
      const auto card = Zyl::dynamicCast<const Cell::CellStatus>(entity);
      cards.add(name, reinterpret_cast<std::uintptr_t>(entity.object()),
                card && card->hwSsoShadowSyncComplete());
    }
  }
  return cards.value();
}

size_t stagesInProgress(const Redundancy::RedundancyStatus& redundancy) {
  Fingerprint stages;
  for (const auto& [stage, inProgress] : redundancy.switchoverStageIterator()) {
    if (inProgress) stages.add(stage);
  }
  return stages.value();
}

/// Whether a change of stage runs the machine's gate on to its stages.
bool opensGate(const Redundancy::RedundancyStatus& redundancy) {
  return redundancy.protocol() == Redundancy::RedundancyProtocol::sso &&
         redundancy.mode() == Redundancy::RedundancyMode::switchover &&
         (redundancy.switchoverStage(normalStage) || redundancy.switchoverStage(slowStage));
}

}  // namespace

void watchStagePasses(const Rig& rig, StageWatch& watch) {
  const auto machine = rig.chassis->hwSyncSm();
  if (!machine) return void(watch = {});
  const auto redundancy = rig.chassis->redundancyStatus();
  const double deadline = Host::byName(machine)("stageExpiry").as<double>();
  const bool normalDone = isStageComplete(rig, normalStage);
  const bool expired = deadline != 0 && Zyl::now() >= deadline;
  const size_t cards = stageCards(rig);
  const size_t stages = stagesInProgress(*redundancy);
  // A new machine has passed at its start.
  if (watch.machine.lock() != machine) {
    watch = {};
    watch.machine = machine;
  } else if (normalDone && !watch.normalDone) {
    watch.passedSinceNormal = false;
  } else if (normalDone) {
    watch.passedSinceNormal = watch.passedSinceNormal || cards != watch.cards ||
                              (stages != watch.stages && opensGate(*redundancy)) ||
                              (expired && !watch.expired);
  }
  watch.normalDone = normalDone;
  watch.expired = expired;
  watch.cards = cards;
  watch.stages = stages;
}

bool slowStagePassPending(const Rig& rig, const StageWatch& watch) {
  const auto machine = rig.chassis->hwSyncSm();
  return machine && watch.machine.lock() == machine && watch.normalDone &&
         !watch.passedSinceNormal && !rig.chassis->redundancyStatus()->switchoverStage(slowStage);
}

bool limitsAway(const Rig& rig) {
  const auto agent = Zyl::uncheckedCast<AgentSm>(rig.chassis->agentSm());
  return rig.phase() == Rig::Phase::running && agent && !agent->sysFruConfig();
}

void grantWaitForLimits(const Rig& rig, Judge& judge, U32 slot) {
  judge.grantWhile(
      waitsForLimits, [&rig] { return limitsAway(rig); }, slot);
}

void grantOverflow(const Rig& rig, Judge& judge, IntfId lag, IntfId port) {
  const Zyl::Link<EthLagIntfStatusSm> machine(lagMachine(rig, lag));
  const auto overflows = [&rig, lag, port, machine] {
    const auto placed = rig.status->lagStatus(lag);
    return placed && !placed->memberIdHas(port) && !rig.isContested(port) &&
           std::ranges::count(rig.membersOf(lag), port) == 1 &&
           machine.lock() == lagMachine(rig, lag);
  };
  judge.grantWhile(overflowed, overflows, lag, port);
}

bool memberKeptState(Judge& judge, const Zyl::Name& topology, U16 sysPort) {
  return judge.pleadAny(memberKeepsState, allPorts(), topology, sysPort);
}

void grantCosSent(const Rig& rig, Judge& judge, U32 tc) {
  const auto driver = rig.driver;
  if (!driver->tcToCosHas(tc)) return;
  const U32 sent = driver->tcToCos(tc);
  const auto kept = [driver, tc, sent] {
    return driver->tcToCosHas(tc) && driver->tcToCos(tc) == sent;
  };
  judge.grantWhile(classUnmapped, kept, tc, sent);
}

void grantEmptyGroups(const Rig& rig, Judge& judge) {
  const auto config = rig.chassis->vcableConfig();
  const auto status = rig.chassis->vcableStatus();
  for (const auto& [mux, group] : status->groupsIterator()) {
    if (group->vcableIntfCount() != 0 || !config->groupsHas(mux)) continue;
    const auto stays = [config, status, mux] {
      const auto published = status->groups(mux);
      return config->groupsHas(mux) && published && published->vcableIntfCount() == 0;
    };
    judge.grantWhile(emptyGroupStays, stays, mux.stringValue());
  }
}

void grantOldestKind(const Rig& rig, Judge& judge) {
  judge.grantWhile(
      staticClassesGrow, [] { return true; }, rig.status->oldestFapInSystem());
}

void grantExcuses(const Rig& rig, Judge& judge) {
  judge.review();
  grantOldestKind(rig, judge);
  excuseInvalidMap(rig, judge);
  excuseLags(rig, judge);
  excuseMembers(rig, judge);
  excuseWaitingCards(rig, judge);
  excuseUntoldConflictEnd(rig, judge);
  excuseUnmappedClasses(rig, judge);
  if (isStopped(rig)) excuseUnseenChanges(rig, judge);
  if (rig.phase() != Rig::Phase::running) excuseCards(rig, judge);
}

}  // namespace Simulation
