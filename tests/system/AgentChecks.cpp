#include <fmt/ranges.h>

#include <algorithm>
#include <sstream>

#include "agent/Root.gen.h"
#include "bridging/Topology.gen.h"
#include "bridging/LagStatusCodef.gen.h"
#include "types/LagStatusDir.gen.h"
#include "chassis/ByName.h"
#include "support/Observe.h"
#include "zyl/Invariant.h"
#include "system/Checks.h"
#include "system/Excuses.h"
#include "zyl/Singleton.h"
#include "zyl/Trace.h"

namespace Simulation {
namespace {

constexpr std::string_view lacksMemberId = "hwLs->memberId( iter.key() ) != LagMemberId()";
constexpr std::string_view wrongPortState = "state == expectedState";
constexpr std::string_view wrongTopologyId = "topoId == expectedTopoId";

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
  /// The topology ids that the wrong states were read in.
  std::vector<U16> wrongStateTopologies;
  std::vector<U16> wrongVlans;
};

Named runNaming(const Rig& rig, const char* machine) {
  std::string text;
  {
    const Testing::TraceCapture capture("SandLag/3");
    Zyl::traceLevelsIs("SandTopo/3");
    try {
      Zyl::GenericIf(Host::byName(rig.chassis->creator())(machine))("doVerify");
    } catch (const Zyl::VerificationException&) {
      // Inside an agent's pass, the check ends that pass.
    }
    text = capture.text();
  }
  Named named;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (const std::string lag = afterMarker(line, "EthLagIntfStatus doVerify "); !lag.empty()) {
      named.lastMembers.emplace_back(IntfId(lag), IntfId());
    } else if (const std::string port = afterMarker(line, "member doVerify for ");
               !port.empty() && !named.lastMembers.empty()) {
      named.lastMembers.back().second = IntfId(port);
    } else if (const std::string intf = afterMarker(line, " port ");
               !intf.empty() && line.find("failed stp state verify") != std::string::npos) {
      named.wrongStates.emplace_back(intf);
      const std::string topology = afterMarker(line, "topoId=");
      named.wrongStateTopologies.push_back(topology.empty() ? 0 : std::stoi(topology));
    } else if (const std::string vlan = afterMarker(line, "vlan Id ");
               !vlan.empty() && line.find("failed topoId verify") != std::string::npos) {
      named.wrongVlans.push_back(static_cast<U16>(std::stoi(vlan)));
    }
  }
  return named;
}

Subjects verifyNamingSubjects(const Rig& rig, Judge& judge, const char* machine) {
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
  return subjects;
}

Zyl::Ptr<AgentCreator> creatorOf(const Rig& rig) {
  return Zyl::uncheckedCast<AgentCreator>(rig.chassis->creator());
}

/// The LAGs whose copy the topologies go by is not yet the one that the LAG manager published.
std::vector<IntfId> lagsNotCopied(const Rig& rig) {
  std::vector<IntfId> behind;
  const auto creator = creatorOf(rig);
  const auto copier = creator ? creator->lagStatusCodef() : nullptr;
  if (!copier || !copier->lagStatusOutDir()) return behind;
  for (const IntfId lag : allLags()) {
    if (rig.status->lagStatus(lag) != copier->lagStatusOutDir()->lagStatus(lag)) behind.push_back(lag);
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
  const auto copied = creatorOf(rig)->lagStatusCodef()->lagStatusOutDir()->lagStatus(lag);
  const auto placed = rig.status->lagStatus(lag);
  if (lag == intf || std::ranges::count(rig.membersOf(lag), intf) == 1) return true;
  if ((placed && placed->memberIdHas(intf)) || (copied && copied->memberIdHas(intf))) return true;
  std::set<Place> places = placesOf(rig.status->lagStatus(intf));
  places.merge(placesOf(creatorOf(rig)->lagStatusCodef()->lagStatusOutDir()->lagStatus(intf)));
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

bool stateOutstanding(const Rig& rig, Judge& judge, IntfId intf, U16 topologyId) {
  if (topologyHeldOff(rig) || idAwaitedFromPeer(rig, topologyId)) return true;
  // Where a copy lags behind, the topologies may hold any of its ports under an older place, and
  // while the map is invalid they write no card's port.
  if (!lagsNotCopied(rig).empty() || !rig.status->portMapValid()) return true;
  for (const IntfId lag : lagsNotCopied(rig)) {
    if (concerns(rig, lag, intf)) return true;
  }
  const bool onCard = std::ranges::count(allPorts(), intf) == 1;
  if (onCard && judge.plead(mapInvalid, systemPortsOf(slotOf(intf)).front())) return true;
  const auto sysPort = stpPortOf(rig, intf);
  if (!sysPort) return false;
  return judge.plead(portShared, *sysPort) || isContestedDestination(rig, *sysPort) ||
         judge.plead(mapInvalid, *sysPort);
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
    heard_[sequence] = {.repeated = true};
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
      heard.outstanding = stateOutstanding(rig_, judge_, named.wrongStates.front(),
                                           named.wrongStateTopologies.front());
    }
  } else if (failure.condition() == wrongTopologyId) {
    const Named named = runNaming(rig_, "tsmm");
    if (!named.wrongVlans.empty()) {
      heard.subject = Zyl::format("VLAN {}", named.wrongVlans.front());
      heard.outstanding = topologyIdOutstanding(rig_, named.wrongVlans.front());
    }
  }
  naming_ = false;
  heard_[sequence] = heard;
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
                             failed == wrongTopologyId;
    judge
        .expect("a pass between two changes finds at most an id or a state outstanding",
                outstanding && heard && heard->outstanding)
        .about("{} ({})", failed, heard && !heard->subject.empty() ? heard->subject : "no subject");
  }
  Testing::takeVerificationFailures();
  // A machine's check ends at its first failure, and the agent's pass goes on to the next machine:
  // each pass is judged on its own, and each failure by the subject that its traces name.
  for (const char* machine : {"sm", "lagStatusCodef", "lscsm", "tsmm"}) {
    const Subjects subjects = verifyNamingSubjects(rig, judge, machine);
    const Testing::Lines failures = Testing::takeVerificationFailures();
    const Excuse* excuse = nullptr;
    bool allExcused = true;
    U32 membersLacking = 0;
    U32 statesWrong = 0;
    U32 statesUnmapped = 0;
    for (const std::string& failed : failures) {
      const Excuse* found = nullptr;
      if (failed == lacksMemberId) {
        found = membersLacking++ < subjects.overflowedMembers ? &overflowed : nullptr;
      } else if (failed == wrongPortState && statesUnmapped < subjects.unmappedPorts) {
        ++statesUnmapped;
        found = &mapInvalid;
      } else if (failed == wrongPortState) {
        found = statesWrong++ < subjects.sharedPorts ? &portShared : nullptr;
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
