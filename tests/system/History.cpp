// A fresh agent on the same inputs makes what the agent that lived through the history made.

#include "system/History.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>

#include "agent/AgentSm.gen.h"
#include "chassis/ByName.h"
#include "entities/KernelNetworkInfo.gen.h"
#include "entities/Qos.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/SandStatus.gen.h"
#include "entities/VirtualCable.gen.h"
#include "entities/Yel.gen.h"
#include "monitor/SandMonitorSm.gen.h"
#include "system/Excuses.h"
#include "zyl/Activity.h"
#include "zyl/Clock.h"
#include "zyl/Trace.h"

namespace Simulation {
namespace {

/// SIM_DIFFERENCES=1 lists every difference that no excuse allows, =all the allowed ones too.
const char* const differencesAsked = std::getenv("SIM_DIFFERENCES");
const size_t differencesTold = differencesAsked ? 100000 : 8;
const bool tellsAllowed = differencesAsked && std::string_view(differencesAsked) == "all";
constexpr U16 firstAggregatePort = 0x8000;
/// What a pass writes for a core whose links are all down, if the core has an entry.
constexpr U16 leastBandwidth = 10;

/// The spanning-tree state is kept outside the driver's attributes.
void addForwarding(const Rig& rig, Lines& lines) {
  const auto& forwarding = rig.driver->stpState().forwarding;
  for (size_t id = 0; id < forwarding.size(); ++id) {
    if (!forwarding[id]) continue;
    const auto& ports = *forwarding[id];
    for (size_t port = ports._Find_first(); port < ports.size(); port = ports._Find_next(port)) {
      lines[Zyl::format("driver.forwarding[{}][{}]", id, port)] = "True";
    }
  }
}

Lines everyOutput(const Rig& rig) {
  Lines lines;
  const auto add = [&](const Zyl::Value& object, const std::string& path) {
    if (object.isNone()) return;
    lines.merge(readByName(object, path));
  };
  const Zyl::GenericIf chassis = Host::byName(rig.chassis);
  add(chassis.value(), "chassis");
  // How our host hands cards over is its own setting, not something an agent made.
  lines.erase("chassis.handsOverCards");
  for (const char* own : {"sandDmaConfig", "sandDmaStatus", "lagStatusDir"}) add(chassis(own), own);
  add(Zyl::toValue(rig.driver), "driver");
  addForwarding(rig, lines);
  // What a card publishes of itself is its own; what the agent tells it is in its configuration.
  for (const auto& [slot, card] : rig.chassis->cardIterator()) {
    add(Zyl::toValue(card->sandConfig()), card->name() + ".sandConfig");
  }
  return lines;
}

/// The text between `collection[` and its `]`, or nothing.
std::string keyIn(const std::string& path, std::string_view collection) {
  const std::string opening = std::string(collection) + '[';
  const size_t at = path.find(opening);
  if (at == std::string::npos) return {};
  const size_t from = at + opening.size();
  return path.substr(from, path.find(']', from) - from);
}

/// The port of a line of the spanning-tree state: its last key.
std::string forwardingPort(const std::string& path) {
  if (!path.starts_with("driver.forwarding[")) return {};
  return path.substr(path.rfind('[') + 1, path.size() - path.rfind('[') - 2);
}

std::string unquoted(const std::string& text) {
  return text.size() >= 2 && text.front() == '\'' ? text.substr(1, text.size() - 2) : text;
}

/// History, and counts of what happened: which ids went before, the log, the generations.
bool isHistory(const std::string& path) {
  for (const char* part :
       {".event[", ".lagMemberIdLastAssignedPort[", ".portMapVersionNumber", ".fabricResetGenId",
        ".fabricResetGenIdCompleted", ".fabricAuditGenId", ".fabricResetLastOccurred",
        ".fabricAuditLastOccurred", "driver.lastRefusal", "driver.refusals", ".genId", "GenId",
        ".minFabricResetInterval", ".hwSamples"}) {
    if (path.find(part) != std::string::npos) return true;
  }
  return false;
}

bool isTime(const std::string& path) {
  const std::string last = path.substr(path.rfind('.') + 1);
  return last.find("Time") != std::string::npos || last.find("time") != std::string::npos ||
         last.find("LastOccurred") != std::string::npos;
}

/// The form in which two agents' outputs compare: ids by what holds them, times by whether they are
/// set, and no history.
class NamedForm {
 public:
  explicit NamedForm(const Lines& lines) {
    for (const auto& [path, value] : lines) {
      if (const std::string topology = keyIn(path, "sysStatus.swTopoId"); !topology.empty()) {
        topologies_[value] = unquoted(topology);
      }
      if (path.ends_with(".lagDestId.hwLag") && value == "True") {
        const std::string lag = keyIn(path, "sysStatus.lagStatus");
        const auto index = lines.find(path.substr(0, path.size() - 5) + "lagId");
        if (index != lines.end()) {
          aggregates_[std::to_string(firstAggregatePort + std::stoul(index->second))] =
              unquoted(lag);
        }
      }
    }
    for (const auto& [path, value] : lines) add(lines, path, value);
    addMacTableUpdater(lines);
  }

  const Lines& lines() const { return named_; }

 private:
  std::string topology(const std::string& id) const {
    const auto found = topologies_.find(id);
    return found == topologies_.end() ? "unheld id " + id : "topology " + found->second;
  }

  std::string port(const std::string& number) const {
    const auto found = aggregates_.find(number);
    if (found != aggregates_.end()) return "aggregate of " + found->second;
    return std::stoul(number) >= firstAggregatePort ? "unheld aggregate " + number : number;
  }

  void add(const Lines& lines, const std::string& path, const std::string& value) {
    if (isHistory(path)) return;
    if (path.starts_with("sandDmaConfig.lagMember[") && isWithdrawn(lines, path)) return;
    if (isTime(path)) {
      named_[path] = value == "inf" ? "never" : "set";
    } else if (path.find("sysStatus.swTopoId[") != std::string::npos ||
               (path.ends_with(".lagDestId.lagId") && value != "1024")) {
      named_[path] = "held";
    } else if (path.starts_with("driver.vidToTopoId[")) {
      named_[path] = topology(value);
    } else if (path.starts_with("driver.forwarding[")) {
      const std::string id = keyIn(path, "driver.forwarding");
      const std::string number =
          path.substr(path.rfind('[') + 1, path.size() - path.rfind('[') - 2);
      named_[Zyl::format("driver.forwarding[{}][{}]", topology(id), port(number))] = value;
    } else if (path.starts_with("driver.muxId[")) {
      named_[path] = "a member's";
    } else if (path.ends_with(".destId")) {
      named_[path] = port(value);
    } else if (const std::string id = keyIn(path, ".member");
               path.starts_with("driver.interface[") && !id.empty()) {
      named_[path.substr(0, path.rfind('[')) + '[' + value + ']'] = "member";
    } else if (path.find(".memberId[") != std::string::npos || path.ends_with(".memberId")) {
      named_[path] = "an id";
    } else if (path.ends_with("sysStatus.macTableUpdater") && value != "''") {
      named_[path] = "a card";
    } else if (path.ends_with(".sandConfig.macTableUpdater")) {
      return;
    } else {
      named_[path] = value;
    }
  }

  /// Which capable card updates the MAC table goes by the order the cards came in: what compares
  /// is how many cards are flagged, and whether the status names one of them.
  void addMacTableUpdater(const Lines& lines) {
    const std::string suffix = ".sandConfig.macTableUpdater";
    const auto named = lines.find("chassis.sysStatus.macTableUpdater");
    U32 flagged = 0;
    bool namedFlagged = false;
    for (const auto& [path, value] : lines) {
      if (!path.ends_with(suffix) || value != "True") continue;
      ++flagged;
      namedFlagged |= named != lines.end() &&
                      unquoted(named->second) == path.substr(0, path.size() - suffix.size());
    }
    named_["cards.macTableUpdater"] =
        Zyl::format("{} flagged{}", flagged, namedFlagged ? ", the named one among them" : "");
  }

  /// A member entry that asks for its removal says no more than no entry.
  static bool isWithdrawn(const Lines& lines, const std::string& path) {
    const auto add = lines.find(path.substr(0, path.find(']') + 1) + ".add");
    return add != lines.end() && add->second == "False";
  }

  std::map<std::string, std::string> topologies_;
  std::map<std::string, std::string> aggregates_;
  Lines named_;
};

std::string serialised(const Lines& lines) {
  std::string text;
  for (const auto& [path, value] : lines) text += path + '\t' + value + '\n';
  return text;
}

Lines parsed(const std::string& text) {
  Lines lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    const size_t tab = line.find('\t');
    lines[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
  }
  return lines;
}

/// SIM_TRACE="SandLag/3" adds the fresh start's traces to the report of a difference.
const char* const tracedFacilities = std::getenv("SIM_TRACE");
/// Between the outputs of the fresh start and its traces.
constexpr std::string_view tracesFollow = "\f\n";

/// The driver stand-in is one per process: the fresh start runs in a child, and the life goes on.
std::string outputsOfFreshStart(const Rig& lived) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("no pipe");
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    std::string text;
    std::ostringstream traces;
    if (tracedFacilities) {
      Zyl::traceLevelsIs(tracedFacilities);
      Zyl::traceStreamIs(&traces);
    }
    try {
      const double livedNow = Zyl::now();
      const double startedAt = lived.initialisedAt();
      Rig fresh;
      // When the agent here was initialised: the inputs' own times stand where they stood then.
      Zyl::activityManager().advance(std::max(0.0, startedAt - Zyl::now()));
      copyInputs(lived, fresh);
      fresh.startAgent();
      fresh.settle();
      // As long as the agent here has run: what waits for a delay has waited as long.
      Zyl::activityManager().advance(std::max(0.0, livedNow - Zyl::now()));
      fresh.settle();
      text = serialised(everyOutput(fresh));
      if (std::getenv("SIM_DEBUG")) {
        for (const auto& [slot, card] : fresh.chassis->cardIterator())
          fmt::print(stderr, "{} ready {} hw {} complete {} cellSm {}\n", card->name(),
                     card->ready(), static_cast<int>(card->status()->hwState()),
                     card->sandConfig()->complete(), bool(card->cellSm()));
        for (const auto& [slot, card] : lived.chassis->cardIterator())
          fmt::print(stderr, "lived {} ready {} hw {} complete {} cellSm {}\n", card->name(),
                     card->ready(), static_cast<int>(card->status()->hwState()),
                     card->sandConfig()->complete(), bool(card->cellSm()));
      }
    } catch (const std::exception& raised) {
      text = std::string("!\t") + raised.what() + '\n';
    }
    if (tracedFacilities) text += std::string(tracesFollow) + traces.str();
    for (size_t written = 0; written < text.size();) {
      const ssize_t now = write(ends[1], text.data() + written, text.size() - written);
      if (now <= 0) break;
      written += static_cast<size_t>(now);
    }
    _exit(0);
  }
  close(ends[1]);
  std::string text;
  char buffer[65536];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

}  // namespace

namespace {

struct Difference {
  std::string path;
  std::optional<std::string> lived;
  std::optional<std::string> fresh;

  std::string text() const {
    return Zyl::format("{}: {} after the history, {} afresh", path, lived.value_or("none"),
                       fresh.value_or("none"));
  }
};

/// The LAG routed on the VLAN of a line keyed by VLAN alone, if it is one.
IntfId routedLagOf(const std::string& path, const IntfVlanId::Table& table) {
  std::string vlan = keyIn(path, "driver.routedPort");
  if (vlan.empty() && path.starts_with("sandDmaConfig.")) vlan = keyIn(path, "routedPort");
  if (vlan.empty()) return IntfId();
  const IntfId routed = table.routedPortName(Bridging::VlanId(static_cast<U16>(std::stoul(vlan))));
  return isLag(routed) ? routed : IntfId();
}

/// The port or LAG that a line is about, if it names one.
IntfId subjectOf(const std::string& path, const IntfVlanId::Table& table) {
  if (const IntfId lag = routedLagOf(path, table); !lag.empty()) return lag;
  for (const IntfId intf : allPorts()) {
    const std::string device = intfDeviceName(intf);
    if (path.find('\'' + device + '\'') != std::string::npos ||
        path.find("'" + Zyl::text(intf) + "'") != std::string::npos)
      return intf;
  }
  for (const IntfId lag : allLags()) {
    if (path.find('\'' + intfDeviceName(lag) + '\'') != std::string::npos ||
        path.find("'" + Zyl::text(lag) + "'") != std::string::npos ||
        path.find("aggregate of " + Zyl::text(lag)) != std::string::npos)
      return lag;
  }
  return IntfId();
}

std::optional<std::string> valueAt(const Lines& lines, const std::string& path) {
  const auto found = lines.find(path);
  return found == lines.end() ? std::nullopt : std::optional(found->second);
}

class Comparison {
 public:
  Comparison(const Rig& rig, Judge& judge, const Lines& lived, const Lines& fresh)
      : rig_(rig), judge_(judge), lived_(lived), fresh_(fresh) {}

  const Excuse* allowed(const Difference& difference) const {
    const IntfId subject = subjectOf(difference.path, *rig_.chassis->intfVlanIdTable());
    if (!subject.empty() && difference.path.starts_with("driver.") && !isLag(subject) &&
        !rig_.hasKernelDevice(subject))
      return &awaitsDevice;
    if (!subject.empty()) {
      for (const IntfId lag : allLags()) {
        const Intfs members = rig_.membersOf(lag);
        const bool ofLag = subject == lag || std::ranges::count(members, subject) == 1;
        if (!ofLag) continue;
        if (waits(lag)) return &waitingKind;
        if (subject != lag && isContestedOnEitherSide(subject)) return &contestedWinner;
        if (subject == lag && std::ranges::any_of(members, [&](IntfId member) {
              return isContestedOnEitherSide(member);
            }))
          return &contestedWinner;
        if (isFullOnEitherSide(lag) || rig_.isFull(lag) || overflows(lag, subject))
          return &fullLagHolder;
        if (subject != lag && !difference.fresh && mayLeaveOutAfresh(lag)) return &fullLagHolder;
      }
    }
    if (!difference.fresh && isLeftOnSlot(difference.path)) return &leftOnSlot;
    if (!difference.lived && isInterruptOfCardReadyAtHandOver(difference.path))
      return &interruptsAtNextReady;
    if (const std::string sysPort = keyIn(difference.path, "sysStatus.statsEgressCounterId");
        !sysPort.empty() && !difference.fresh &&
        reportsNoEgressCounter(static_cast<U32>(std::stoul(sysPort))))
      return &egressCounterKept;
    if (difference.path.ends_with("oldVirtualRouterMacAddress") && difference.lived &&
        judge_.plead(routerMacBefore, unquoted(*difference.lived)))
      return &routerMacBefore;
    if (const std::string intf = unquoted(keyIn(difference.path, "sflowHwStatus.intfOperStatus"));
        !intf.empty() && isSflowStateUntold(intf))
      return &sflowStateUntold;
    if (difference.path == "chassis.sysStatus.sflowHwSampleRateRegisterValue" && difference.lived &&
        judge_.plead(registerValueOverridden, *difference.lived))
      return &registerValueOverridden;
    if (isUnprogrammedSflowRate(difference)) return &sflowRatesUnprogrammed;
    if (difference.path.starts_with("driver.sflowDropsDisabled[") && !difference.fresh &&
        difference.lived == "True" &&
        (!rig_.chassis->sysCliConfig()->sandDmaEnforceSflowSamplingRate() ||
         judge_.plead(sflowDropsLeft)))
      return &sflowDropsLeft;
    if (isShutdownBeforeMonitoring(difference)) return &shutdownBeforeMonitoring;
    if (isLinksUpOutput(difference.path) &&
        ((!difference.fresh && isBeforeFirstLinksUpPass()) || judge_.plead(linksUpPassLater)))
      return &linksUpPassLater;
    if (isLinksUpOutput(difference.path) && countsPortOfCardDown(difference))
      return &downCardCounted;
    if (const std::string core = keyIn(difference.path, "sysStatus.fapVoqSchedBandwidth");
        !core.empty() && !difference.fresh && difference.lived == std::to_string(leastBandwidth) &&
        isKeptCore(static_cast<U32>(std::stoul(core))))
      return &coreKeepsFloor;
    if (!difference.fresh && isOfCardWithCoprocessorDown(difference.path))
      return &coprocessorEntriesWait;
    if (const std::string card = unquoted(keyIn(difference.path, "powerFuse.powerOffRequested"));
        !card.empty() && !difference.lived && isStatUnjudged(card))
      return &statUnjudged;
    if (const std::string card = unquoted(keyIn(difference.path, "powerFuse.powerOffRequested"));
        !card.empty() && !difference.fresh && isCountStartedSinceStart(card))
      return &countStartedSinceStart;
    if (isDeviceOfUndescribedCard(difference)) return &devicesOfUndescribedCards;
    if (const std::string request = keyIn(difference.path, ".sandConfig.clearCountersRequest");
        !request.empty() && !difference.fresh && isRequestKept(difference.path, unquoted(request)))
      return &requestsNotReplayed;
    if (!difference.fresh && difference.path.starts_with("chassis.qosHwStatus.coppStaticClass[") &&
        hasHadKindWithMoreClasses())
      return &staticClassesGrow;
    if (difference.path == "driver.lagModeFapType" &&
        difference.lived == std::to_string(static_cast<U32>(rig_.oldestFapWhenBuilt())))
      return &lagModeAtStart;
    if (isSetByFirstCard(difference)) return &setByFirstCard;
    if (isCableOutput(difference.path) && judge_.plead(slicesUnlooked)) return &slicesUnlooked;
    if (!difference.fresh && isEmptyGroupLeft(difference.path)) return &emptyGroupStays;
    if (isCableOutput(difference.path) && isAboutPortInTwoCables(difference.path))
      return &lastCableSplit;
    if (isMembersOwnState(difference.path)) return &memberKeepsState;
    if (const std::string id = keyIn(difference.path, "driver.forwarding");
        id.starts_with("unheld id ") &&
        judge_.plead(idFreedByActive, SwTopoId(static_cast<U16>(std::stoul(id.substr(10))))))
      return &idFreedByActive;
    if (difference.path.find(".stage['HwSyncWaitForSlowCards'].complete[") != std::string::npos &&
        !difference.lived && (slowStageAwaitsDeadline() || judge_.plead(slowStageLater)))
      return &slowStageLater;
    if (difference.path.find(".stage['HwSyncWaitNormal'].complete[") != std::string::npos &&
        !difference.lived && slowStageAwaitsDeadline())
      return &normalStageAtDeadline;
    if (const std::string port = forwardingPort(difference.path);
        !port.empty() && std::isdigit(static_cast<unsigned char>(port.front())) &&
        judge_.plead(mapInvalid, static_cast<U16>(std::stoul(port))))
      return &mapInvalid;
    if (const std::string port = forwardingPort(difference.path);
        !port.empty() && std::isdigit(static_cast<unsigned char>(port.front())) &&
        isSentToByWaitingLag(port))
      return &waitingKind;
    if (isWonByLastWriter(difference)) return &contestedWinner;
    if (difference.path.ends_with("sysStatus.portMapValid") && difference.lived == "False" &&
        judge_.plead(awaitsCard))
      return &awaitsCard;
    if (const std::string vlan = keyIn(difference.path, "driver.routedPort"); !vlan.empty()) {
      // A bound device whose parent the kernel has lost keeps its binding until it comes back.
      const std::string bound = unquoted(difference.lived.value_or(""));
      const std::string parent = bound.substr(0, bound.find('.'));
      if (!parent.empty() &&
          !rig_.chassis->kernelNetworkInfoRoot()->interfaceByNameHas(Zyl::Name(parent)))
        return &awaitsDevice;
      const U16 id = static_cast<U16>(std::stoul(vlan));
      const IntfId routed = rig_.chassis->intfVlanIdTable()->routedPortName(Bridging::VlanId(id));
      if (judge_.plead(heirWaits, id) || judge_.plead(mistakenForParent, id, bound) ||
          judge_.plead(lagBindingInherited, id, intfDeviceName(routed)))
        return &routedBefore;
    }
    if (const std::string tc = keyIn(difference.path, "driver.tcToCos");
        !tc.empty() && !isMappedClass(std::stoul(tc)) && difference.lived &&
        judge_.plead(classUnmapped, static_cast<U32>(std::stoul(tc)),
                     static_cast<U32>(std::stoul(*difference.lived))))
      return &classUnmapped;
    return nullptr;
  }

 private:
  /// Not placed on one side while every index is held there, or placed in software while it
  /// wants to be in hardware: which LAGs hold the indexes goes by the order they came in.
  bool waits(IntfId lag) const {
    for (const Lines* side : {&lived_, &fresh_}) {
      const auto hardware =
          valueAt(*side, Zyl::format("chassis.sysStatus.lagStatus['{}'].lagDestId.hwLag", lag));
      if (!hardware && indexesHeld(*side) >= rig_.maxLags()) return true;
      if (rig_.wantsHardware(lag) && hardware != "True") return true;
    }
    return false;
  }

  /// Claimed by two placed LAGs on a side: which LAGs are placed goes by the order they came in.
  bool isContestedOnEitherSide(IntfId port) const {
    for (const Lines* side : {&lived_, &fresh_}) {
      U32 claims = 0;
      for (const IntfId lag : allLags()) {
        const auto placed =
            valueAt(*side, Zyl::format("chassis.sysStatus.lagStatus['{}'].name", lag));
        claims += placed && std::ranges::count(rig_.membersOf(lag), port) == 1;
      }
      if (claims > 1) return true;
    }
    return false;
  }

  /// A port that two LAGs claim is the destination of each software one, and each writes its own
  /// configured state there as the topology's port: the write that lands last goes by the order
  /// the LAGs came in. The port's own configuration writes it too, since it holds no id.
  bool isWonByLastWriter(const Difference& difference) const {
    const std::string port = forwardingPort(difference.path);
    const std::string name = keyIn(difference.path, "driver.forwarding");
    if (port.empty() || !std::isdigit(static_cast<unsigned char>(port.front())) ||
        !name.starts_with("topology "))
      return false;
    const auto topology = rig_.chassis->brTopoConfig()->topoConfig(name.substr(9));
    const IntfId contested = rig_.status->intfName(SystemPhyPortId(std::stoul(port)));
    if (!topology || contested.empty() || !isContestedOnEitherSide(contested)) return false;
    const auto stateOf = [&](IntfId intf) -> std::optional<std::string> {
      const auto config = topology->topoPortConfig(intf);
      if (!config) return std::nullopt;
      return config->state() == Bridging::Topology::PortState::forwarding ? "True" : "";
    };
    for (const auto& [side, value] :
         {std::pair{&lived_, difference.lived}, std::pair{&fresh_, difference.fresh}}) {
      std::set<std::string> asked;
      if (const auto own = stateOf(contested)) asked.insert(*own);
      for (const IntfId lag : allLags()) {
        const auto state = stateOf(lag);
        const std::string destination =
            Zyl::format("chassis.sysStatus.lagStatus['{}'].lagDestId", lag);
        if (state && valueAt(*side, destination + ".systemPhyPortId") == port &&
            valueAt(*side, destination + ".hwLag") != "True")
          asked.insert(*state);
      }
      if (asked.size() < 2 || !asked.contains(value.value_or(""))) return false;
    }
    return true;
  }

  /// A software LAG sends to one of its members' ports: a waiting LAG's state may be there.
  bool isSentToByWaitingLag(const std::string& port) const {
    for (const IntfId lag : allLags()) {
      if (!waits(lag)) continue;
      const std::string destination =
          Zyl::format("chassis.sysStatus.lagStatus['{}'].lagDestId.systemPhyPortId", lag);
      if (valueAt(lived_, destination) == port || valueAt(fresh_, destination) == port) return true;
    }
    return false;
  }

  static U32 indexesHeld(const Lines& side) {
    U32 held = 0;
    for (const IntfId lag : allLags()) {
      held += valueAt(side, Zyl::format("chassis.sysStatus.lagStatus['{}'].lagDestId.hwLag",
                                        lag)) == "True";
    }
    return held;
  }

  /// A member left out when its LAG was full, or, for the LAG, any of its members.
  bool overflows(IntfId lag, IntfId subject) const {
    if (subject != lag) return judge_.plead(overflowed, lag, subject);
    return std::ranges::any_of(
        rig_.membersOf(lag), [&](IntfId member) { return judge_.plead(overflowed, lag, member); });
  }

  /// A fresh start claims the members in its walk's order: with more listed than there are ids,
  /// any of them may be the one left out, and no later departure gives it one.
  bool mayLeaveOutAfresh(IntfId lag) const {
    return rig_.membersOf(lag).size() > rig_.maxMembersPerLag();
  }

  /// Full on a side where the member lacks its id; the walk's order decides who is left out.
  bool isFullOnEitherSide(IntfId lag) const {
    const std::string path = Zyl::format("chassis.sysStatus.lagStatus['{}'].memberIds", lag);
    const std::string full = std::to_string(rig_.maxMembersPerLag());
    return valueAt(lived_, path) == full || valueAt(fresh_, path) == full;
  }

  /// Written when a card's description completes or the map is first made valid, and not undone
  /// when the cards go.
  static bool isSetByFirstCard(const Difference& difference) {
    for (const char* attribute :
         {".haveFabric", ".statsIngressCountersPerSysport", ".statsIngressCountersPerLinecardSlot",
          ".portMapValid", ".fabricAvailable"}) {
      if (!difference.path.ends_with(std::string("sysStatus") + attribute)) continue;
      return difference.fresh == "False" || difference.fresh == "0";
    }
    return false;
  }

  /// A port in two cables, or a cable that holds one: the cable split last holds the port.
  bool isAboutPortInTwoCables(const std::string& path) const {
    std::map<IntfId, U32> cables;
    for (const auto& [_, group] : rig_.chassis->vcableConfig()->groupsIterator()) {
      for (const auto& [port, _] : group->vcableIntfIterator()) ++cables[port];
    }
    const std::string mux = unquoted(keyIn(path, "chassis.vcableStatus.groups"));
    for (const auto& [port, count] : cables) {
      if (count < 2) continue;
      if (path.find('\'' + Zyl::text(port) + '\'') != std::string::npos) return true;
      const auto group = mux.empty() ? nullptr : rig_.chassis->vcableConfig()->groups(IntfId(mux));
      if (group && group->vcableIntfHas(port)) return true;
    }
    return false;
  }

  /// A published group that a start has pruned of every member stays while it is configured.
  bool isEmptyGroupLeft(const std::string& path) const {
    const std::string group = keyIn(path, "chassis.vcableStatus.groups");
    if (group.empty() || !(path.ends_with("].name") || path.ends_with("].muxIntf"))) return false;
    const std::string members = "chassis.vcableStatus.groups[" + group + "].vcableIntf[";
    const auto next = lived_.lower_bound(members);
    const bool empty = next == lived_.end() || !next->first.starts_with(members);
    return empty && rig_.chassis->vcableConfig()->groupsHas(IntfId(unquoted(group))) &&
           judge_.plead(emptyGroupStays, unquoted(group));
  }

  static bool isCableOutput(const std::string& path) {
    for (const char* part : {"chassis.vcableStatus.", "driver.vcableTpid", "chassis.vtConfig.",
                             "chassis.vtStatus.", "driver.muxId["}) {
      if (path.starts_with(part)) return true;
    }
    return false;
  }

  /// A member's own system port keeps the state last written for it until it leaves its LAG, and
  /// joining writes nothing: a fresh start may write the configured state before the port joins.
  bool isMembersOwnState(const std::string& path) const {
    const std::string number = forwardingPort(path);
    if (number.empty() || !std::isdigit(static_cast<unsigned char>(number.front()))) return false;
    const SystemPhyPortId sysPort(static_cast<U16>(std::stoul(number)));
    const IntfId intf = rig_.status->intfName(sysPort);
    if (intf.empty()) return false;
    if (rig_.holdsMemberId(intf)) return true;
    for (const auto& [line, _] : fresh_) {
      if (line.find(Zyl::format(".memberId['{}']", intf)) != std::string::npos) return true;
    }
    return false;
  }

  /// The driver's rates of a chip kind as the desired ones were when enforcement last changed.
  bool isUnprogrammedSflowRate(const Difference& difference) const {
    const std::string type = keyIn(difference.path, "driver.sflowRate");
    if (type.empty()) return false;
    const std::string field = difference.path.substr(difference.path.rfind('.'));
    const std::string desired =
        Zyl::format("sandDmaConfig.sflowSampleRate{}", type == "2" ? "Petra" : "Arad");
    if (field == ".enforce" && difference.lived == "True" && difference.fresh == "False")
      return !rig_.chassis->sysCliConfig()->sandDmaEnforceSflowSamplingRate();
    if (difference.fresh) return false;
    // Rates that the desired state holds from the start are never written, so never programmed.
    for (const char* rate : {".swSampleRate", ".hwSampleRate"}) {
      const auto programmed = valueAt(lived_, Zyl::format("driver.sflowRate[{}]{}", type, rate));
      if (programmed != valueAt(lived_, desired + rate) ||
          valueAt(fresh_, desired + rate) != programmed)
        return false;
    }
    return true;
  }

  /// The start arms the links-up monitor far ahead, a change of the scheme near.
  static bool isLinksUpOutput(const std::string& path) {
    return path.starts_with("chassis.sysStatus.fapVoqSchedLinkUp[") ||
           path.starts_with("chassis.sysStatus.fapVoqSchedBandwidth[");
  }

  /// A card that went down still publishes its chips, where one that a fresh start finds down has
  /// published none. Its port counts with its own factor, and only while its link is up.
  bool countsPortOfCardDown(const Difference& difference) const {
    const std::string intf = unquoted(keyIn(difference.path, "sysStatus.fapVoqSchedLinkUp"));
    const std::string core = keyIn(difference.path, "sysStatus.fapVoqSchedBandwidth");
    for (const auto& [slot, card] : rig_.chassis->cardIterator()) {
      if (card->status()->hwState() == Cell::HwState::ready) continue;
      for (const auto& [_, fap] : card->status()->fapStatusIterator()) {
        for (const auto& [__, port] : fap->portStatusIterator()) {
          if (!core.empty() && std::to_string(port->systemCoreId().value()) == core) return true;
          if (port->intfName() == intf)
            return !difference.fresh && isCountedAsUp(*port, difference);
        }
      }
    }
    return false;
  }

  bool isCountedAsUp(const Cell::SysPortStatus& port, const Difference& difference) const {
    constexpr U32 kbpsPerGbps = 1'000'000;
    const auto link = rig_.chassis->ethIntfStatusDir()->intfStatus(IntfId(port.intfName()));
    const U32 factor = std::max(U32{1}, port.speed() / kbpsPerGbps);
    return link && link->linkStatus() == Interface::LinkStatus::up &&
           difference.lived == std::to_string(factor);
  }

  /// A card that goes takes the entries of the cores that it reports then, if an agent holds its
  /// chips.
  bool isKeptCore(U32 core) const {
    for (const auto& [slot, card] : rig_.chassis->cardIterator()) {
      for (const auto& [_, fap] : card->status()->fapStatusIterator()) {
        const U32 first = fap->baseSystemCoreId();
        if (first <= core && core < first + fap->numCores()) return true;
      }
    }
    return rig_.coreLeftByPulledCard(core) || judge_.plead(coreKeepsFloor, core);
  }

  bool isBeforeFirstLinksUpPass() const {
    constexpr double firstPassAfterStart = 300;
    return Zyl::now() - rig_.initialisedAt() < firstPassAfterStart;
  }

  /// A slot's coprocessor entries are rebuilt when all its coprocessors are ready, and a
  /// coprocessor that goes down takes nothing away.
  bool isOfCardWithCoprocessorDown(const std::string& path) const {
    std::string name = unquoted(keyIn(path, "chassis.sysStatus.coprocessorSet"));
    if (name.empty()) name = unquoted(keyIn(path, "chassis.strellStatus.coprocessor"));
    name = name.substr(0, name.find('-'));
    for (const auto& [_, card] : rig_.chassis->cardIterator()) {
      if (name.empty() || card->name() != name) continue;
      for (const auto& [__, coprocessor] : card->copStatusDir()->strellStatusIterator()) {
        if (coprocessor->hwState() != Cell::HwState::ready) return true;
      }
    }
    return false;
  }

  /// A start removes the devices of a line card not yet described in full, and the card's going
  /// removes none.
  bool isDeviceOfUndescribedCard(const Difference& difference) const {
    const std::string chip = unquoted(keyIn(difference.path, "driver.device"));
    if (chip.empty()) return false;
    if (!difference.lived) return rig_.deviceRemovedAtStart(chip);
    if (!difference.fresh && rig_.deviceLeftByPulledCard(chip)) return true;
    for (const auto& [_, card] : rig_.chassis->cardIterator()) {
      if (card->fruConfig()->fapConfigHas(chip))
        return !difference.fresh && !card->fruConfig()->complete();
    }
    return false;
  }

  /// A card's copy of a request goes when its machine sees the card answer it: it stays while the
  /// card has not answered, or answered unseen.
  bool isRequestKept(const std::string& path, const std::string& request) const {
    const std::string name = path.substr(0, path.find('.'));
    for (const auto& [_, card] : rig_.chassis->cardIterator()) {
      if (card->name() != name) continue;
      return !card->status()->clearCountersComplete(Zyl::String8(request)) ||
             judge_.plead(requestsNotReplayed, name, request);
    }
    return false;
  }

  /// Every chip kind but Arad has every static class: a class that a fresh start lacks comes from
  /// another kind only while Arad is the oldest, and once the system has had such a kind.
  bool hasHadKindWithMoreClasses() const {
    if (rig_.status->oldestFapInSystem() != FapType::arad) return false;
    return std::ranges::any_of(std::array{FapType::petraA, FapType::petraB, FapType::jericho},
                               [&](FapType kind) { return judge_.plead(staticClassesGrow, kind); });
  }

  /// Monitoring brings the shutdowns by configuration in line when it starts; a change of the
  /// configuration applies at once.
  /// The start brings the FE600s shut down in line with the configuration only when monitoring
  /// starts: after the initial delay, or a fixed while after a reset left unfinished, which is
  /// history a fresh start does not have. Until then the list holds what the changes told.
  bool isShutdownBeforeMonitoring(const Difference& difference) const {
    const std::string chip = unquoted(keyIn(difference.path, "chassis.sysStatus.shutdownFe600"));
    if (chip.empty()) return false;
    // An entry whose configuration went while an agent ran went with it.
    if (difference.lived == "1" && !difference.fresh &&
        !rig_.chassis->sysCliConfig()->cliShutdownFe600Has(Zyl::String8(chip)) &&
        !judge_.plead(shutdownBeforeMonitoring, chip))
      return false;
    const bool freshWaits = !difference.fresh && difference.lived == "1" &&
                            Zyl::now() - rig_.initialisedAt() <
                                rig_.chassis->sysCliConfig()->initialFabricMonitoringDelay();
    const auto agent = Zyl::uncheckedCast<AgentSm>(rig_.chassis->agentSm());
    const auto monitor = agent ? agent->monitorSm() : nullptr;
    return freshWaits ||
           (monitor && monitor->monitoringState() == FabricMonitoringState::initialNoMonitoring);
  }

  /// A statistic of the card over the threshold, which came while the monitor ran and which the
  /// monitor has not judged since.
  bool isStatUnjudged(const std::string& card) const {
    const auto config = rig_.chassis->cpuFabricConfig();
    if (config->disableHealthMonitoring()) return false;
    std::vector<Zyl::Name> overThreshold;
    for (const auto& [name, stat] : rig_.chassis->cpuFabricStatus()->errorStatIterator()) {
      if (Zyl::format("Linecard{}", stat->slotId()) == card &&
          stat->numErrors() >= config->numErrorsToPoweroff())
        overThreshold.push_back(name);
    }
    return judge_.pleadAny(statUnjudged, overThreshold, card);
  }

  /// Switching the monitor off starts the count of a bad engine again, at the present time: a
  /// count that started after the fresh start's clock began lies in its future and is not sane
  /// there, where the agent here judged it sane when monitoring came back.
  bool isCountStartedSinceStart(const std::string& card) const {
    const auto config = rig_.chassis->cpuFabricConfig();
    if (config->disableHealthMonitoring()) return false;
    for (const auto& [_, stat] : rig_.chassis->cpuFabricStatus()->errorStatIterator()) {
      if (Zyl::format("Linecard{}", stat->slotId()) == card &&
          stat->startTime() > rig_.initialisedAt() && stat->startTime() <= Zyl::now() &&
          stat->numErrors() >= config->numErrorsToPoweroff())
        return true;
    }
    return false;
  }

  /// A port whose card's sFlow status told its latest state to no watcher, or whose slot's card has
  /// not told it at all: a card that has not been ready since a fresh start publishes none.
  bool isSflowStateUntold(const std::string& intf) const {
    unsigned slot = 0;
    unsigned port = 0;
    if (std::sscanf(intf.c_str(), "Ethernet%u/%u", &slot, &port) != 2) return false;
    const auto card = rig_.chassis->card(Fru::SlotId(slot));
    return !card || card->status()->hwState() != Cell::HwState::ready || port > card->ports() ||
           card->sflowUnseenHas(port);
  }

  bool slowStageAwaitsDeadline() const {
    const auto machine = rig_.chassis->hwSyncSm();
    return machine && Host::byName(machine)("stageExpiry").as<double>() > Zyl::now();
  }

  /// The system ports and cores of the chips of the ready cards.
  std::pair<std::set<U32>, std::set<U32>> usedNow() const {
    std::pair<std::set<U32>, std::set<U32>> used;
    for (const auto& [slot, card] : rig_.chassis->cardIterator()) {
      if (card->status()->hwState() != Cell::HwState::ready) continue;
      for (const auto& [name, fap] : card->status()->fapStatusIterator()) {
        for (const auto& [sysPort, port] : fap->portStatusIterator()) {
          used.first.insert(sysPort.value());
          used.second.insert(port->systemCoreId().value());
        }
      }
    }
    return used;
  }

  /// A card ready when its machine was made gets its chips' interrupt entries at its next ready.
  bool isInterruptOfCardReadyAtHandOver(const std::string& path) const {
    const std::string chip = unquoted(keyIn(path, "sandInterruptStatus.sandInterrupt"));
    if (chip.empty()) return false;
    for (const auto& [slot, card] : rig_.chassis->cardIterator()) {
      if (!chip.starts_with(card->name() + '/')) continue;
      return card->cellSm() && card->status()->hwState() == Cell::HwState::ready &&
             card->readyAt() <= card->handedOverAt();
    }
    return false;
  }

  /// A ready chip's port that reports no egress counter leaves what was written for the port.
  bool reportsNoEgressCounter(U32 sysPort) const {
    for (const auto& [slot, card] : rig_.chassis->cardIterator()) {
      if (card->status()->hwState() != Cell::HwState::ready) continue;
      for (const auto& [name, fap] : card->status()->fapStatusIterator()) {
        const auto port = fap->portStatus(SystemPhyPortId(static_cast<U16>(sysPort)));
        if (port && port->statsEgressCounterId().isNull()) return true;
      }
    }
    return false;
  }

  bool isMappedClass(U32 tc) const {
    const auto configured = rig_.chassis->qosStatus();
    const auto chip = rig_.chassis->qosHwStatus();
    for (U8 cos = 0; cos <= Qos::Cos::max().value(); ++cos) {
      Qos::TrafficClass mapped = configured->cosToTcMap(Qos::Cos(cos));
      if (mapped == Qos::TrafficClass::invalid()) mapped = chip->defaultCosToTc(Qos::Cos(cos));
      if (mapped.value() == tc) return true;
    }
    return false;
  }

  /// The chip identities of a slot whose card is not ready, which the next card there clears.
  bool isLeftOnSlot(const std::string& path) const {
    // A chip's interrupt entry, from its card's first readiness on.
    const std::string chip = unquoted(keyIn(path, "sandInterruptStatus.sandInterrupt"));
    if (!chip.empty()) {
      for (const auto& [slot, card] : rig_.chassis->cardIterator()) {
        if (!chip.starts_with(card->name() + '/')) continue;
        return card->status()->hwState() != Cell::HwState::ready ||
               (!card->status()->fapStatusHas(chip) && !card->status()->feStatusHas(chip));
      }
      return true;
    }
    // A slot's record, from its card's first readiness on.
    const std::string slotCard = unquoted(keyIn(path, "sysStatus.slotInfo"));
    if (!slotCard.empty()) {
      for (const auto& [slot, card] : rig_.chassis->cardIterator()) {
        if (card->name() == slotCard) return card->status()->hwState() != Cell::HwState::ready;
      }
      return true;
    }
    // An interface's MTU, until its card's machine goes.
    const std::string mtu = unquoted(keyIn(path, "sysStatus.mtu"));
    if (!mtu.empty()) {
      const size_t slash = mtu.find('/');
      const std::string slot = mtu.substr(std::string_view("Ethernet").size(), slash - 8);
      const auto card = rig_.chassis->card(Fru::SlotId(static_cast<U32>(std::stoul(slot))));
      const U32 port = static_cast<U32>(std::stoul(mtu.substr(slash + 1)));
      return card && (card->status()->hwState() != Cell::HwState::ready || !card->hasPort(port));
    }
    // The egress counter of a port, and the local number of a core, that no ready chip has now.
    if (const std::string sysPort = keyIn(path, "sysStatus.statsEgressCounterId");
        !sysPort.empty()) {
      return !usedNow().first.contains(static_cast<U32>(std::stoul(sysPort)));
    }
    if (const std::string core = keyIn(path, "sysStatus.systemCoreIdToLocalCoreId");
        !core.empty()) {
      return !usedNow().second.contains(static_cast<U32>(std::stoul(core)));
    }
    for (const U32 slot : linecardSlots) {
      const auto card = rig_.chassis->card(Fru::SlotId(slot));
      if (card && card->status()->hwState() == Cell::HwState::ready) continue;
      const U16 firstFap = SlotInfo::firstFapId(Fru::SlotId(slot)).value();
      const U16 firstCore = SlotInfo::firstSystemCoreId(Fru::SlotId(slot)).value();
      const U16 cores = SlotInfo::numSystemCoreIds(Fru::SlotId(slot));
      for (const char* collection : {"fapName", "fapType", "fapRevision", "fapNumCores"}) {
        const std::string key = keyIn(path, Zyl::format("sysStatus.{}", collection));
        if (!key.empty() && std::stoul(key) >= firstFap && std::stoul(key) < firstFap + 6u)
          return true;
      }
      for (const char* collection : {"coreIdToFapId", "systemCoreIdToLocalCoreId"}) {
        const std::string core = keyIn(path, Zyl::format("sysStatus.{}", collection));
        if (!core.empty() && std::stoul(core) >= firstCore && std::stoul(core) < firstCore + cores)
          return true;
      }
      const std::string fap = keyIn(path, "].member");
      if (path.find("sysStatus.fapmaskIdSet[") != std::string::npos && !fap.empty() &&
          std::stoul(fap) >= firstFap && std::stoul(fap) < firstFap + 6u)
        return true;
      if (path.find(Zyl::format("sysStatus.slotLagHashing[{}]", slot)) != std::string::npos)
        return true;
    }
    return false;
  }

  const Rig& rig_;
  Judge& judge_;
  const Lines& lived_;
  const Lines& fresh_;
};

std::vector<Difference> differencesOf(const Lines& lived, const Lines& fresh) {
  std::vector<Difference> differences;
  for (const auto& [path, value] : lived) {
    const auto other = valueAt(fresh, path);
    if (other != value) differences.push_back({path, value, other});
  }
  for (const auto& [path, value] : fresh) {
    if (!lived.contains(path)) differences.push_back({path, std::nullopt, value});
  }
  return differences;
}

}  // namespace

void checkFreshStartAgrees(const Rig& rig, Judge& judge) {
  const Lines lived = NamedForm(everyOutput(rig)).lines();
  const std::string outputs = outputsOfFreshStart(rig);
  const size_t tracesAt = outputs.find(tracesFollow);
  const Lines fresh = NamedForm(parsed(outputs.substr(0, tracesAt))).lines();
  const Comparison comparison(rig, judge, lived, fresh);
  std::string unexplained;
  std::string allowed;
  size_t count = 0;
  for (const Difference& difference : differencesOf(lived, fresh)) {
    if (const Excuse* excuse = comparison.allowed(difference)) {
      if (tellsAllowed) allowed += Zyl::format("\n    {} ({})", difference.text(), excuse->reason);
      judge.expect("a fresh start on the same inputs makes the same", false)
          .unlessNow(*excuse, true)
          .about("");
      continue;
    }
    if (++count <= differencesTold) unexplained += "\n    " + difference.text();
  }
  const std::string traces =
      tracesAt == std::string::npos
          ? std::string()
          : "\nThe fresh start's traces:\n" + outputs.substr(tracesAt + tracesFollow.size());
  judge.expect("a fresh start on the same inputs makes the same", count == 0)
      .about("{} differences:{}{}{}", count, unexplained,
             allowed.empty() ? "" : "\nAllowed:" + allowed, traces);
}

}  // namespace Simulation
