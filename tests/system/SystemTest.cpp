/*
 * Runs the random simulation over a range of seeds, once with a reliable driver and once with a
 * failing one, then tests a fixed scenario. That scenario fills a rig in an unusual order,
 * confirms what the driver holds, and restarts the agent over the same inputs to see that ids
 * survive.
 */
#include "entities/KernelNetworkInfo.gen.h"
#include "support/Effort.h"
#include "support/Observe.h"
#include "system/Checks.h"
#include "system/Simulation.h"

namespace Simulation {
namespace {

void runSeeds(Driver driver) {
  const auto [firstSeed, seeds, steps] = Testing::effort;
  Tally tally;
  for (U32 seed = firstSeed; seed < firstSeed + seeds; ++seed) {
    // FAIL returns from this function, so the first seed with a report ends the run and the tally
    // below is not printed.
    if (const auto report = simulate(driver, seed, steps, tally)) FAIL() << *report;
  }
  fmt::print("{}", tally.text());
}

TEST(System, KeepsItsRulesThroughRandomChanges) { runSeeds(Driver::reliable); }

TEST(System, KeepsItsIdsSoundWhileDriverCallsFail) { runSeeds(Driver::failing); }

/// Every id is one that a start from nothing would not give: the first takers have gone.
void fillOutOfOrder(Rig& rig) {
  const auto lags = rig.chassis->lagAgent();
  const auto stp = rig.chassis->stpAgent();
  for (const U32 slot : linecardSlots) rig.chassis->insertLinecard(slot, 2, 2);
  for (const IntfId port : allPorts()) {
    rig.chassis->kernelNetworkInfoRoot()->interfaceByNameIs(intfDeviceName(port));
  }
  // The LAGs take 1 + 3 + 3 + 2 + 2 = 11 ports, from the last one backwards, so allPorts must hold
  // at least 11.
  auto port = allPorts().rbegin();
  for (const auto& [place, members] : {std::pair(4, 1), {3, 3}, {2, 3}, {1, 2}, {0, 2}}) {
    lags->addLag(allLags()[place]);
    for (int member = 0; member < members; ++member) lags->addMember(allLags()[place], *port++);
  }
  lags->removeMember(allLags()[3], rig.membersOf(allLags()[3]).front());
  for (const char* topology : {"Mst2", "Mst1", "Mst0"}) stp->addTopology(topology);
  stp->removeTopology("Mst2");
}

TEST(System, RestartOverUnchangedInputsKeepsEveryIdAndDeletesNothing) {
  Tally tally;
  Simulation::Run run(Driver::reliable, /*seed=*/0, tally);
  try {
    run.check();
    fillOutOfOrder(run.rig);
    run.check();
    ASSERT_EQ(run.rig.driver->interfaceCount(), 4u);
    ASSERT_EQ(run.rig.driver->lagMemberCount(), 8u);
    checkHitlessRestart(run.rig, run.judge);
    run.check();
  } catch (const Failure& failure) {
    FAIL() << failure.rule << ": " << failure.detail;
  }
}

}  // namespace
}  // namespace Simulation
