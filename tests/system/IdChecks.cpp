/*
 * Compares the ids that the status holds for LAGs, their member ports and topologies with what is
 * configured, in both directions: no id without its holder, and no holder without its id unless
 * the range is full, the port is contested or an excuse was granted. The checks only read the rig,
 * except the last one, which fills the topologies up and then removes its own. A broken rule
 * throws, so a check ends at its first failure.
 */
#include <algorithm>

#include "system/Checks.h"
#include "system/Excuses.h"

namespace Simulation {
namespace {

void checkLagIndexes(const Rig& rig, Judge& judge) {
  const auto wanted = rig.chassis->ethLagIntfStatusDir();
  std::set<U16> held;
  for (const auto& [lag, placed] : rig.status->lagStatusIterator()) {
    judge.expect("a placed LAG exists", wanted->intfStatusHas(lag)).about("{}", lag);
    if (!placed->lagDestId().hwLag()) continue;
    const U16 index = placed->lagDestId().lagId().value();
    judge
        .expect("a LAG index is usable and held once",
                index < rig.maxLags() && held.insert(index).second)
        .about("{} holds {}", lag, index);
  }
  // By now `held` has only distinct indexes below the limit, so its size tells whether the range
  // is full: with a limit of 2, LAGs on 0 and 1 let a third go without a status, while a lone 0
  // does not.
  for (const auto& [lag, _] : wanted->intfStatusIterator()) {
    if (rig.status->lagStatusHas(lag)) continue;
    judge.expect("a LAG waits only while every index is held", held.size() == rig.maxLags())
        .about("{} waits with {} held", lag, held.size());
  }
}

void checkMemberIds(const Rig& rig, Judge& judge, const LagStatus& placed) {
  const IntfId lag = placed.intfId();
  const Intfs members = rig.membersOf(lag);
  std::set<U32> held;
  for (const auto& [port, id] : placed.memberIdIterator()) {
    judge
        .expect("a member id is usable and held once in its LAG",
                id.value() < rig.maxMembersPerLag() && held.insert(id.value()).second)
        .about("{} holds {} in {}", port, id, lag);
    judge.expect("a member id is held by a member", std::ranges::count(members, port) == 1)
        .about("{} in {}", port, lag);
  }
  for (const IntfId port : members) {
    if (rig.isContested(port)) {
      judge.expect("a contested port holds no id", !placed.memberIdHas(port))
          .about("{} in {}", port, lag);
    } else {
      // Grants are found by the texts of their subjects in order, so one for the port and then the
      // LAG would not count here.
      judge.expect("a member holds an id", placed.memberIdHas(port))
          .unless(overflowed, lag, port)
          .about("{} in {}", port, lag);
    }
  }
}

void checkTopologyIds(const Rig& rig, Judge& judge) {
  const auto config = rig.chassis->brTopoConfig();
  std::set<SwTopoId> held;
  for (const auto& [name, id] : rig.status->swTopoIdIterator()) {
    judge.expect("a topology id is held once", !id.isNull() && held.insert(id).second)
        .about("{} holds {}", name, id);
    judge.expect("a topology id is held by a topology", config->topoConfigHas(name))
        .about("{} holds {}", name, id);
  }
  for (const auto& [name, _] : config->topoConfigIterator()) {
    judge.expect("a topology holds an id", rig.status->swTopoIdHas(name)).about("{}", name);
  }
}

}  // namespace

void checkIds(const Rig& rig, Judge& judge) {
  checkLagIndexes(rig, judge);
  for (const auto& [_, lag] : rig.status->lagStatusIterator()) checkMemberIds(rig, judge, *lag);
  checkTopologyIds(rig, judge);
}

void checkLagDestinations(const Rig& rig, Judge& judge) {
  for (const auto& [lag, placed] : rig.status->lagStatusIterator()) {
    const LagDestinationId destination = placed->lagDestId();
    const bool hardware = rig.wantsHardware(lag);
    // The excuse is tied to the present member list and no longer counts once that list reads
    // differently.
    judge.expect("a LAG is in hardware from its second port on", destination.hwLag() == hardware)
        .unless(grewUnseen, lag, rig.memberList(lag))
        .about("{} has {}", lag, destination);
    // Only a LAG that neither is nor should be in hardware has one port to compare; the mixed
    // cases get this far only when excused.
    if (destination.hwLag() || hardware) continue;

    const Intfs members = rig.membersOf(lag);
    const SystemPhyPortId actual = destination.systemPhyPortId();
    const auto expected = rig.status->systemPhyPortId(members.empty() ? IntfId() : members.front());
    judge.expect("a software LAG sends to its member's port", actual == expected)
        .about("{} sends to {}, not to {}", lag, actual, expected);
  }
}

void checkEveryTopologyIdIsToBeHad(Rig& rig, Judge& judge) {
  const auto stp = rig.chassis->stpAgent();
  std::vector<Zyl::Name> fillers;
  // Topologies already configured count too: with a highest id of 10 and 3 present, seven are
  // added, Filler0 to Filler6.
  while (rig.chassis->brTopoConfig()->topoConfigs() < SwTopoId::max().value()) {
    stp->addTopology(fillers.emplace_back(Zyl::format("Filler{}", fillers.size())));
  }
  checkTopologyIds(rig, judge);
  stp->addTopology(fillers.emplace_back("OneTooMany"));
  judge.expect("no topology id is left over", !rig.status->swTopoIdHas(fillers.back()))
      .about("{} was", rig.status->swTopoId(fillers.back()));
  // The topology that went without an id is last in the list and goes too.
  for (const Zyl::Name& filler : fillers) stp->removeTopology(filler);
}

}  // namespace Simulation
