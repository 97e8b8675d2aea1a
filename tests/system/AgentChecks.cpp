#include <fmt/ranges.h>

#include <algorithm>
#include <sstream>

#include "agent/Root.gen.h"
#include "bridging/LagStatusCollection.gen.h"
#include "bridging/Topology.gen.h"
#include "chassis/ByName.h"
#include "entities/IntfVlanId.gen.h"
#include "routing/RoutedPorts.gen.h"
#include "support/Observe.h"
#include "system/Checks.h"
#include "system/Excuses.h"
#include "types/LagStatusDir.gen.h"
#include "zyl/Invariant.h"
#include "zyl/Singleton.h"
#include "zyl/Trace.h"

namespace Simulation {
namespace {

constexpr std::string_view lacksMemberId = "hwLs->memberId( iter.key() ) != LagMemberId()";
constexpr std::string_view wrongPortState = "state == expectedState";
constexpr std::string_view wrongTopologyId = "topoId == expectedTopoId";
constexpr std::string_view wrongRoutedDevice = "deviceNameCorrect == deviceNameSet";
/// The driver's calls whose first argument is the device that they make, bind or fill.
constexpr std::array deviceCalls{"sandDmaIfadd(",         "sandDmaIfdel(",
                                 "sandDmaLagMemberAdd(",  "sandDmaLagMemberDel(",
                                 "sandDmaRoutedPortSet(", "sandDmaDevcleanup("};

std::string listed(const Testing::Lines& lines) { return fmt::to_string(fmt::join(lines, "; ")); }

/// Everything that the forwarding agents have programmed by, a line each.
std::set<std::string> publishedIds(const Status& status) {
  std::set<std::string> lines;
  for (const auto& [lag, placed] : status.lagStatusIterator()) {
    lines.insert(Zyl::format("{} has index {}", lag, placed->lagDestId().lagId()));
    for (const auto& [port, id] : placed->memberIdIterator()) {
      lines.insert(Zyl::format("{} is {} of {}", port, id, lag));
    }
  }
  for (const auto& [topology, id] : status.swTopoIdIterator()) {
    lines.insert(Zyl::format("{} has id {}", topology, id));
  }
  for (const auto& [intf, port] : status.systemPhyPortIdIterator()) {
    const PortMap place = status.portMap(port);
    lines.insert(Zyl::format("{} is {} at {}/{}", intf, port, place.fapId(), place.fapPortId()));
  }
  return lines;
}

/// What the failures of one machine's check may be excused by: the members that the LAGs' checks
/// stopped at, and the ports whose states they found wrong, where each subject has its excuse.
struct Subjects {
  U32 overflowedMembers = 0;
  U32 sharedPorts = 0;
  U32 unmappedPorts = 0;
  /// Wrong states and VLANs whose writes the driver refused.
  U32 refusedStates = 0;
  U32 refusedVlans = 0;
  U32 refusedDevices = 0;
};

std::string afterMarker(const std::string& line, std::string_view marker) {
  const size_t at = line.find(marker);
  if (at == std::string::npos) return {};
  const std::string rest = line.substr(at + marker.size());
  return rest.substr(0, rest.find(' '));
}

/// What one machine's check names on its way to its first failure: the LAG and member it walked
/// last, and the ports and VLANs that it found wrong in the driver.
struct Named {
  std::vector<std::pair<IntfId, IntfId>> lastMembers;
  std::vector<IntfId> wrongStates;
  /// The topology ids and system ports that the wrong states were read at.
  std::vector<std::pair<U16, U16>> wrongStatePlaces;
  std::vector<U16> wrongVlans;
  /// The devices of the routed interfaces that the check found bound elsewhere.
  std::vector<std::string> routedDevices;
};

/// A value traced as "name=value", with or without a comma after it.
std::string valueAfter(const std::string& line, std::string_view name) {
  std::string value = afterMarker(line, name);
  if (value.ends_with(',')) value.pop_back();
  return value;
}

Named runNaming(const Rig& rig, const char* machine) {
  std::string text;
  {
    // The LAG manager's check names its members at level 3; the routed ports' checks trace the
    // devices that they look at, and the port machines' entries the system port read at.
    const bool lagsOnly = std::string_view(machine) == "bridgingSm";
    const Testing::TraceCapture capture(lagsOnly ? "SandLag/3" : "SandLag/3-5");
    if (!lagsOnly) {
      Zyl::traceLevelsIs("SandRouting/2");
      Zyl::traceLevelsIs("SandTopo/3-8");
    }
    try {
      Zyl::GenericIf(Host::byName(rig.chassis->creator())(machine))("doVerify");
    } catch (const Zyl::VerificationException&) {
      // Inside an agent's pass, the check ends that pass.
    }
    text = capture.text();
  }
  Named named;
  U16 sysPort = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (const std::string read = afterMarker(line, " sysPortId="); !read.empty()) {
      sysPort = static_cast<U16>(std::stoi(read));
    }
    if (const std::string lag = afterMarker(line, "EthLagIntfStatus doVerify "); !lag.empty()) {
      named.lastMembers.emplace_back(IntfId(lag), IntfId());
    } else if (const std::string port = afterMarker(line, "member doVerify for ");
               !port.empty() && !named.lastMembers.empty()) {
      named.lastMembers.back().second = IntfId(port);
    } else if (const std::string intf = afterMarker(line, " port ");
               !intf.empty() && line.find("failed stp state verify") != std::string::npos) {
      named.wrongStates.emplace_back(intf);
      const std::string topology = afterMarker(line, "topoId=");
      named.wrongStatePlaces.emplace_back(topology.empty() ? 0 : std::stoi(topology), sysPort);
    } else if (const std::string device = valueAfter(line, "deviceNameCorrect=");
               !device.empty() && device != valueAfter(line, "deviceNameSet=")) {
      named.routedDevices.push_back(device);
    } else if (const std::string vlan = afterMarker(line, "vlan Id ");
               !vlan.empty() && line.find("failed topoId verify") != std::string::npos) {
      named.wrongVlans.push_back(static_cast<U16>(std::stoi(vlan)));
    }
  }
  return named;
}

Subjects verifyNamingSubjects(const Rig& rig, Judge& judge, const VerificationWatch& watch,
                              const char* machine) {
  const Named named = runNaming(rig, machine);
  const auto& lastMembers = named.lastMembers;
  const auto& wrongStates = named.wrongStates;
  Subjects subjects;
  for (const auto& [lag, port] : lastMembers) {
    const auto placed = rig.status->lagStatus(lag);
    subjects.overflowedMembers += placed && !port.empty() && !placed->memberIdHas(port) &&
                                  !rig.isContested(port) && judge.plead(overflowed, lag, port);
  }
  for (const IntfId intf : wrongStates) {
    // A port's machine may still hold a system port of its slot that the map has since dropped.
    const bool onCard = std::ranges::count(allPorts(), intf) == 1;
    subjects.unmappedPorts +=
        onCard && judge.plead(mapInvalid, systemPortsOf(slotOf(intf)).front());
    const auto sysPort = stpPortOf(rig, intf);
    if (!sysPort) continue;
    subjects.sharedPorts +=
        judge.plead(portShared, *sysPort) || isContestedDestination(rig, *sysPort);
    subjects.unmappedPorts += !onCard && judge.plead(mapInvalid, *sysPort);
  }
  for (const auto& [topologyId, sysPort] : named.wrongStatePlaces) {
    subjects.refusedStates += watch.refusedState(topologyId, sysPort);
  }
  for (const U16 vlan : named.wrongVlans) subjects.refusedVlans += watch.refusedVlan(vlan);
  for (const std::string& device : named.routedDevices) {
    subjects.refusedDevices += watch.refusedDevice(device);
  }
  return subjects;
}

Zyl::Ptr<AgentCreator> creatorOf(const Rig& rig) {
  return Zyl::uncheckedCast<AgentCreator>(rig.chassis->creator());
}

/// The LAGs that list the port as a member or give it an id.
std::set<IntfId> lagsOf(const Rig& rig, IntfId port) {
  std::set<IntfId> lags;
  for (const IntfId lag : allLags()) {
    const auto placed = rig.status->lagStatus(lag);
    if (std::ranges::count(rig.membersOf(lag), port) == 1 || (placed && placed->memberIdHas(port)))
      lags.insert(lag);
  }
  return lags;
}

/// The directory of LAGs that the topologies go by: the copier's, or one that their collection
/// was pointed at instead.
Zyl::Ptr<const LagStatusDir> copiedLags(const Rig& rig) {
  const auto creator = creatorOf(rig);
  if (!creator || !creator->lscsm()) return nullptr;
  return creator->lscsm()->lagStatusDir();
}

Zyl::Ptr<const LagStatus> copyOf(const Rig& rig, IntfId lag) {
  const auto copies = copiedLags(rig);
  return copies ? copies->lagStatus(lag) : nullptr;
}

/// The LAGs whose copy that the topologies go by is not the one that the LAG manager published.
std::vector<IntfId> lagsNotCopied(const Rig& rig) {
  std::vector<IntfId> behind;
  if (!copiedLags(rig)) return behind;
  for (const IntfId lag : allLags()) {
    if (rig.status->lagStatus(lag) != copyOf(rig, lag)) behind.push_back(lag);
  }
  return behind;
}

/// Where a LAG's state goes: its index in hardware, or the system port that it sends to.
using Place = std::pair<bool, U32>;

std::set<Place> placesOf(const Zyl::Ptr<const LagStatus>& lag) {
  if (!lag) return {};
  const LagDestinationId destination = lag->lagDestId();
  if (destination.hwLag()) return {Place(true, destination.lagId().value())};
  return {Place(false, destination.systemPhyPortId().value())};
}

/// Whether the copy that lags behind names the interface, or the place where its state goes.
bool concerns(const Rig& rig, IntfId lag, IntfId intf) {
  const auto copied = copyOf(rig, lag);
  const auto placed = rig.status->lagStatus(lag);
  // Until the topologies have a copy of the LAG, its ports are where the last agent left them.
  if (!copied) return true;
  if (lag == intf || std::ranges::count(rig.membersOf(lag), intf) == 1) return true;
  if ((placed && placed->memberIdHas(intf)) || (copied && copied->memberIdHas(intf))) return true;
  std::set<Place> places = placesOf(rig.status->lagStatus(intf));
  places.merge(placesOf(copyOf(rig, intf)));
  if (!isLag(intf)) places.emplace(false, rig.status->systemPhyPortId(intf).value());
  std::set<Place> behind = placesOf(placed);
  behind.merge(placesOf(copied));
  // The members' own ports pass between the LAG and their own machines with the copy.
  for (const IntfId member : allPorts()) {
    const bool listed = std::ranges::count(rig.membersOf(lag), member) == 1 ||
                        (placed && placed->memberIdHas(member)) ||
                        (copied && copied->memberIdHas(member));
    if (listed) behind.emplace(false, rig.status->systemPhyPortId(member).value());
  }
  return std::ranges::any_of(behind, [&](const Place& place) { return places.contains(place); });
}

/// A LAG's machine in a topology takes its port from the system status at a change of the port map,
/// but hears of the LAG's next destination only from the LAG's copy: until the LAG's present status
/// is copied, the machine may hold a port that the LAG no longer sends to.
bool holdsPortLeft(const Rig& rig, IntfId lag, U16 topologyId, U16 sysPort) {
  const auto creator = creatorOf(rig);
  if (!creator || !creator->tsmm()) return false;
  for (const auto& [_, topology] : creator->tsmm()->topoSmIterator()) {
    if (topology->topoId().value() != topologyId) continue;
    const auto machine = topology->topoPortSm(lag);
    return machine && machine->sysPortId() == sysPort && stpPortOf(rig, lag) != sysPort;
  }
  return false;
}

/// On the standby, the topology's id is the active supervisor's to give, and it may not have
/// given it yet, or have given another since the machine took one.
bool idAwaitedFromPeer(const Rig& rig, const Zyl::Name& topology) {
  const auto creator = creatorOf(rig);
  if (!rig.standby() || !creator || !creator->tsmm()) return false;
  const auto machine = creator->tsmm()->topoSm(topology);
  return !machine || machine->topoId() != rig.status->swTopoId(topology);
}

/// Whether a topology's machine has not yet heard a change of its configuration.
bool topologyHeldOff(const Rig& rig) {
  const auto creator = creatorOf(rig);
  if (!creator || !creator->tsmm()) return false;
  for (const auto& [_, topology] : creator->tsmm()->topoSmIterator()) {
    if (!topology->zylTopoConfig().isRegisteredNotifiee()) return true;
  }
  return false;
}

bool lagHeldOff(const Rig& rig, IntfId lag) {
  const auto creator = creatorOf(rig);
  const auto manager = creator ? creator->bridgingSm() : nullptr;
  if (!manager) return false;
  if (!manager->zylEthLagIntfStatusDir().isRegisteredNotifiee() ||
      !manager->zylLagConfigDir().isRegisteredNotifiee())
    return true;
  const auto machine = manager->ethLagIntfStatusSm(lag);
  return machine && !machine->zylEthLagIntfStatus().isRegisteredNotifiee();
}

bool idAwaitedFromPeer(const Rig& rig, U16 topologyId) {
  const auto creator = creatorOf(rig);
  if (!rig.standby() || !creator || !creator->tsmm()) return false;
  for (const auto& [name, machine] : creator->tsmm()->topoSmIterator()) {
    if (machine->topoId().value() == topologyId && idAwaitedFromPeer(rig, name)) return true;
  }
  return false;
}

bool topologyIdOutstanding(const Rig& rig, U16 vlan) {
  if (topologyHeldOff(rig)) return true;
  const auto topology = rig.chassis->brTopoConfig()->vidToTopoMap(Bridging::VlanId(vlan));
  return topology && idAwaitedFromPeer(rig, topology->name());
}

bool stateOutstanding(const Rig& rig, Judge& judge, IntfId intf, U16 topologyId, U16 readAt,
                      bool membershipChanged) {
  // A port that joined or left a LAG waits for the LAG's machines to hand its state over.
  if (membershipChanged) return true;
  if (topologyHeldOff(rig) || idAwaitedFromPeer(rig, topologyId)) return true;
  for (const IntfId lag : lagsNotCopied(rig)) {
    if (concerns(rig, lag, intf) || holdsPortLeft(rig, lag, topologyId, readAt)) return true;
  }
  const bool onCard = std::ranges::count(allPorts(), intf) == 1;
  if (onCard && judge.plead(mapInvalid, systemPortsOf(slotOf(intf)).front())) return true;
  const auto sysPort = stpPortOf(rig, intf);
  if (!sysPort) return false;
  return judge.plead(portShared, *sysPort) || isContestedDestination(rig, *sysPort) ||
         judge.plead(mapInvalid, *sysPort);
}

/// Each machine that binds a LAG's routed device follows the internal VLAN table it watches: while
/// one of them watches another, the other one's check finds the device bound as its own table does
/// not say.
bool routedTablesDisagree(const Rig& rig, const std::string& device) {
  const auto creator = creatorOf(rig);
  if (!creator) return false;
  const auto mounted = rig.chassis->intfVlanIdTable();
  const auto vlanIn = [](const Zyl::Ptr<const IntfVlanId::Table>& table, IntfId lag) {
    return table ? table->intfIdToVlanId(lag) : Bridging::VlanIdOrNone();
  };
  const Zyl::Ptr<const IntfVlanId::Table> watched[] = {
      creator->lscsm() ? creator->lscsm()->intfVlanIdTable() : nullptr,
      creator->rsdsm() ? creator->rsdsm()->intfVlanIdTable() : nullptr};
  for (const IntfId lag : allLags()) {
    if (Zyl::text(intfDeviceName(lag)) != device) continue;
    for (const auto& table : watched) {
      if (table != mounted && vlanIn(table, lag) != vlanIn(mounted, lag)) return true;
    }
  }
  return false;
}

bool idOutstanding(const Rig& rig, Judge& judge, IntfId lag, IntfId port) {
  return lagHeldOff(rig, lag) || rig.isFull(lag) || judge.plead(overflowed, lag, port) ||
         rig.isContested(port);
}

}  // namespace

void checkNothingEscaped(Judge& judge) {
  const Testing::Lines escaped = Testing::takeEscapedExceptions();
  judge.expect("no exception escapes", escaped.empty()).about("{}", listed(escaped));
}

VerificationWatch::VerificationWatch(const Rig& rig, Judge& judge) : rig_(rig), judge_(judge) {
  notifierIs(Zyl::singleton<Zyl::Journal>());
}

void VerificationWatch::onVerificationFailure(U32 sequence) {
  if (deaf) return;
  if (naming_) {
    heard_[sequence] = {.subject = {}, .outstanding = false, .refused = false, .repeated = true};
    return;
  }
  if (!notifier()->verificationFailureHas(sequence)) return;
  const Zyl::VerificationFailure failure = notifier()->verificationFailure(sequence);
  Heard heard;
  naming_ = true;
  if (failure.condition() == lacksMemberId) {
    const Named named = runNaming(rig_, "bridgingSm");
    if (!named.lastMembers.empty()) {
      const auto [lag, port] = named.lastMembers.back();
      heard.subject = Zyl::format("{} of {}", port, lag);
      heard.outstanding = idOutstanding(rig_, judge_, lag, port);
    }
  } else if (failure.condition() == wrongPortState) {
    const Named named = runNaming(rig_, "tsmm");
    if (!named.wrongStates.empty()) {
      heard.subject = Zyl::text(named.wrongStates.front());
      const auto [topologyId, sysPort] = named.wrongStatePlaces.front();
      const IntfId intf = named.wrongStates.front();
      heard.outstanding = stateOutstanding(rig_, judge_, intf, topologyId, sysPort,
                                           lagsOf(rig_, intf) != lagsAtSettle(intf));
      heard.refused = refusedState(topologyId, sysPort);
    }
  } else if (failure.condition() == wrongRoutedDevice) {
    const bool lags = failure.function().find("LagStatusCollectionSm") != std::string::npos;
    const Named named = runNaming(rig_, lags ? "lscsm" : "rsdsm");
    if (!named.routedDevices.empty()) {
      heard.subject = named.routedDevices.front();
      heard.outstanding = routedTablesDisagree(rig_, heard.subject);
      heard.refused = refusedDevice(named.routedDevices.front());
    }
  } else if (failure.condition() == wrongTopologyId) {
    const Named named = runNaming(rig_, "tsmm");
    if (!named.wrongVlans.empty()) {
      heard.subject = Zyl::format("VLAN {}", named.wrongVlans.front());
      heard.outstanding = topologyIdOutstanding(rig_, named.wrongVlans.front());
      heard.refused = refusedVlan(named.wrongVlans.front());
    }
  }
  naming_ = false;
  heard_[sequence] = heard;
}

VerificationWatch::Refusals::Refusals(VerificationWatch& watch) : watch_(watch) {
  notifierIs(watch.rig_.driver);
}

void VerificationWatch::Refusals::onRefusals() { watch_.noteRefusal(notifier()->lastRefusal()); }

/// The numbers between the call's parentheses.
std::vector<std::string> argumentsOf(const std::string& call) {
  std::vector<std::string> arguments;
  const size_t open = call.find('(');
  std::istringstream list(call.substr(open + 1, call.rfind(')') - open - 1));
  for (std::string argument; std::getline(list, argument, ',');) {
    arguments.push_back(argument.substr(argument.find_first_not_of(' ')));
  }
  return arguments;
}

void VerificationWatch::noteRefusal(const std::string& call) {
  const std::vector<std::string> arguments = argumentsOf(call);
  if (call.starts_with("sandDmaTopoPortStateSet(") && arguments.size() == 4) {
    const auto topology = static_cast<U16>(std::stoi(arguments[0]));
    if (arguments[2] == "true") {
      refusedTopologies_.insert(topology);
    } else {
      refusedStates_.emplace(topology, static_cast<U16>(std::stoi(arguments[1])));
    }
  } else if (call.starts_with("sandDmaVidToTopoIdSet(") && arguments.size() == 2) {
    refusedVlans_.insert(static_cast<U16>(std::stoi(arguments[0])));
  } else if (std::ranges::any_of(deviceCalls, [&](auto name) { return call.starts_with(name); }) &&
             !arguments.empty()) {
    refusedDevices_.insert(arguments[0]);
  }
}

bool VerificationWatch::refusedState(U16 topologyId, U16 sysPort) const {
  return refusedTopologies_.contains(topologyId) || refusedStates_.contains({topologyId, sysPort});
}

bool VerificationWatch::refusedVlan(U16 vlan) const { return refusedVlans_.contains(vlan); }

bool VerificationWatch::refusedDevice(const std::string& device) const {
  return refusedDevices_.contains(device);
}

std::set<IntfId> VerificationWatch::lagsAtSettle(IntfId port) const {
  const auto found = lagsAtSettle_.find(port);
  return found == lagsAtSettle_.end() ? std::set<IntfId>() : found->second;
}

void VerificationWatch::noteSettled() {
  lagsAtSettle_.clear();
  for (const IntfId port : allPorts()) lagsAtSettle_[port] = lagsOf(rig_, port);
}

std::optional<VerificationWatch::Heard> VerificationWatch::heard(U32 sequence) const {
  const auto found = heard_.find(sequence);
  if (found == heard_.end()) return std::nullopt;
  return found->second;
}

void VerificationWatch::forgetBefore(U32 sequence) {
  heard_.erase(heard_.begin(), heard_.lower_bound(sequence));
}

void checkVerification(const Rig& rig, Judge& judge, VerificationWatch& watch) {
  const Zyl::Ptr<Zyl::Journal> journal = Zyl::singleton<Zyl::Journal>();
  const Zyl::QueueMetadata queued = journal->verificationFailureMetadata();
  watch.forgetBefore(queued.head());
  for (U32 sequence = queued.head(); sequence < queued.tail(); ++sequence) {
    if (!journal->verificationFailureHas(sequence)) continue;
    const std::string failed = journal->verificationFailure(sequence).condition();
    const auto heard = watch.heard(sequence);
    if (heard && heard->repeated) continue;
    const bool outstanding = failed == lacksMemberId || failed == wrongPortState ||
                             failed == wrongTopologyId || failed == wrongRoutedDevice;
    judge
        .expect("a pass between two changes finds at most an id or a state outstanding",
                outstanding && heard && heard->outstanding)
        .unlessNow(callRefused, heard && heard->refused)
        .about("{} ({})", failed, heard && !heard->subject.empty() ? heard->subject : "no subject");
  }
  Testing::takeVerificationFailures();
  watch.noteSettled();
  // A machine's check ends at its first failure, and the agent's pass goes on to the next machine:
  // each pass is judged on its own, and each failure by the subject that its traces name.
  for (const char* machine : {"sm", "lagStatusCodef", "lscsm", "tsmm"}) {
    const Subjects subjects = verifyNamingSubjects(rig, judge, watch, machine);
    const Testing::Lines failures = Testing::takeVerificationFailures();
    const Excuse* excuse = nullptr;
    bool allExcused = true;
    U32 membersLacking = 0;
    U32 statesShared = 0;
    U32 statesUnmapped = 0;
    U32 statesRefused = 0;
    U32 vlansRefused = 0;
    U32 devicesRefused = 0;
    for (const std::string& failed : failures) {
      const Excuse* found = nullptr;
      if (failed == lacksMemberId) {
        found = membersLacking++ < subjects.overflowedMembers ? &overflowed : nullptr;
      } else if (failed == wrongPortState && statesUnmapped < subjects.unmappedPorts) {
        ++statesUnmapped;
        found = &mapInvalid;
      } else if (failed == wrongPortState && statesShared < subjects.sharedPorts) {
        ++statesShared;
        found = &portShared;
      } else if (failed == wrongPortState) {
        found = statesRefused++ < subjects.refusedStates ? &callRefused : nullptr;
      } else if (failed == wrongTopologyId) {
        found = vlansRefused++ < subjects.refusedVlans ? &callRefused : nullptr;
      } else if (failed == wrongRoutedDevice) {
        found = devicesRefused++ < subjects.refusedDevices ? &callRefused : nullptr;
      }
      allExcused &= found != nullptr;
      if (!excuse) excuse = found;
    }
    judge.expect("verification passes", failures.empty())
        .unlessNow(excuse ? *excuse : overflowed, excuse && allExcused)
        .about("{}", listed(failures));
  }
}

bool isFitForHitlessRestart(const Rig& rig) {
  for (const auto& [lag, placed] : rig.status->lagStatusIterator()) {
    if (placed->memberIds() != rig.membersOf(lag).size()) return false;
    if (placed->lagDestId().hwLag() != rig.wantsHardware(lag)) return false;
  }
  return true;
}

void checkHitlessRestart(Rig& rig, Judge& judge) {
  const std::set<std::string> before = publishedIds(*rig.status);
  const auto members = rig.driver->lagMemberCount();
  rig.driver->recordingIs(true);
  rig.chassis->stopAgent();
  grantExcuses(rig, judge);
  rig.startAgent();
  rig.settle();
  rig.driver->recordingIs(false);

  std::vector<std::string> changed;
  std::ranges::set_symmetric_difference(before, publishedIds(*rig.status),
                                        std::back_inserter(changed));
  judge.expect("a restart keeps every id and mapping", changed.empty())
      .about("{}", listed(changed));

  std::vector<std::string> deletions = rig.driver->takeCalls();
  std::erase_if(deletions, [](const std::string& call) {
    return !call.starts_with("sandDmaIfdel") && !call.starts_with("sandDmaLagMemberDel");
  });
  judge
      .expect("a restart deletes no LAG or member",
              deletions.empty() && rig.driver->lagMemberCount() >= members)
      .about("{}", listed(deletions));
}

}  // namespace Simulation
