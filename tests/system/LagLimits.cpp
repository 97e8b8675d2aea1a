// The LAG limits that the platform gives the system status. It changes them only while no agent
// runs, and lowers them only where no stored LAG holds an index or a member id beyond them: an
// agent reads them when it starts, and keeps what it finds within them.

#include "system/Changes.h"

namespace Simulation {
namespace {

constexpr U32 fewestLimit = 2;
constexpr U32 mostLimit = 4;

/// The least limits that the stored LAGs leave room for: every index and member id below them.
std::pair<U32, U32> leastRoom(const Status& status) {
  U32 indexes = 1;
  U32 ids = 1;
  for (const auto& [_, placed] : status.lagStatusIterator()) {
    if (placed->lagDestId().hwLag()) {
      indexes = std::max<U32>(indexes, placed->lagDestId().lagId().value() + 1);
    }
    for (const auto& [__, id] : placed->memberIdIterator()) {
      ids = std::max<U32>(ids, id.value() + 1);
    }
  }
  return {indexes, ids};
}

}  // namespace

void changeLagLimits(Run& run, Dice& dice) {
  const bool indexes = dice.oneIn(2);
  const U32 limit = fewestLimit + dice.below(mostLimit - fewestLimit + 1);
  if (run.rig.phase() != Rig::Phase::stopped) return;
  const auto [leastIndexes, leastIds] = leastRoom(*run.rig.status);
  if (limit < (indexes ? leastIndexes : leastIds)) return;
  if (limit == (indexes ? run.rig.maxLags() : run.rig.maxMembersPerLag())) return;
  const bool lowers = limit < (indexes ? run.rig.maxLags() : run.rig.maxMembersPerLag());
  run.tell("the system takes {} {}", limit, indexes ? "LAGs in hardware" : "members a LAG");
  run.took(lowers ? "changes of the LAG limits: lowered" : "changes of the LAG limits: raised");
  indexes ? run.rig.status->maxLagsIs(limit) : run.rig.status->maxMembersPerLagIs(limit);
}

}  // namespace Simulation
