#include <fmt/ranges.h>

#include <algorithm>

#include "chassis/ByName.h"
#include "support/Observe.h"
#include "system/Checks.h"
#include "system/Excuses.h"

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
  // each failure that a pass reports is judged on its own.
  for (const char* machine : {"sm", "lagStatusCodef", "lscsm", "tsmm"}) {
    Zyl::GenericIf(Host::byName(rig.chassis->creator())(machine))("doVerify");
    const Testing::Lines failures = Testing::takeVerificationFailures();
    if (failures.empty()) judge.expect("verification passes", true).about("");
    for (const std::string& failed : failures) {
      judge.expect("verification passes", false)
          .unlessNow(overflowed, failed == lacksMemberId && judge.needed(overflowed))
          .unlessNow(portShared, failed == wrongPortState && judge.needed(portShared))
          .unlessNow(mapInvalid, failed == wrongPortState && !rig.status->portMapValid())
          .about("{}", failed);
    }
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
  rig.chassis->startAgent();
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
