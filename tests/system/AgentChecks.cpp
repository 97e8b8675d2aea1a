#include <fmt/ranges.h>

#include <algorithm>
#include <sstream>

#include "chassis/ByName.h"
#include "support/Observe.h"
#include "system/Checks.h"
#include "system/Excuses.h"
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

Subjects verifyNamingSubjects(const Rig& rig, Judge& judge, const char* machine) {
  std::string text;
  {
    const Testing::TraceCapture capture("SandLag/3");
    Zyl::traceLevelsIs("SandTopo/3");
    Zyl::GenericIf(Host::byName(rig.chassis->creator())(machine))("doVerify");
    text = capture.text();
  }
  std::vector<std::pair<IntfId, IntfId>> lastMembers;
  std::vector<IntfId> wrongStates;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (const std::string lag = afterMarker(line, "EthLagIntfStatus doVerify "); !lag.empty()) {
      lastMembers.emplace_back(IntfId(lag), IntfId());
    } else if (const std::string port = afterMarker(line, "member doVerify for ");
               !port.empty() && !lastMembers.empty()) {
      lastMembers.back().second = IntfId(port);
    } else if (const std::string intf = afterMarker(line, " port ");
               !intf.empty() && line.find("failed stp state verify") != std::string::npos) {
      wrongStates.emplace_back(intf);
    }
  }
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

}  // namespace

void checkNothingEscaped(Judge& judge) {
  const Testing::Lines escaped = Testing::takeEscapedExceptions();
  judge.expect("no exception escapes", escaped.empty()).about("{}", listed(escaped));
}

void checkVerification(const Rig& rig, Judge& judge) {
  for (const std::string& failed : Testing::takeVerificationFailures()) {
    judge
        .expect("a pass between two changes finds at most an id or a state outstanding",
                failed == lacksMemberId || failed == wrongPortState || failed == wrongTopologyId)
        .about("{}", failed);
  }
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
