/*
 * Puts the agent through long random runs of configuration changes, card removals, stalls and
 * restarts, then compares its requests and published state with what the configuration alone
 * implies. No history enters the expected result, so a leftover of an earlier change shows up as a
 * surplus line. The first test lets the simulated slices and translator answer; the second keeps
 * the translator stalled and plays its answers itself, some of them late. Configuration carries
 * over from round to round.
 */
#include <algorithm>
#include <functional>
#include <random>

#include "vcable/VcableTest.h"

namespace Testing {
namespace {

using testing::UnorderedElementsAreArray;

/// Changes come faster than the neighbours answer them.
class VcableConvergence : public VcableTest {
 protected:
  // Repeating a choice gives it more weight: {from, from, to} yields from two times in three. The
  // list must not be empty, since its size is the divisor.
  template <class T>
  T pick(std::initializer_list<T> choices) {
    return choices.begin()[random() % choices.size()];
  }

  // Leaves the port in at most one group. The first removal may hit the group just joined; if it
  // did not, the last line takes the port out of the other one. A port left in both would make
  // expectConfigurationInForce() demand two tunnels for it.
  void moveMember() {
    const auto port = pick({port3, port4, port5});
    const auto [to, from] = pick({std::pair(muxA, muxB), std::pair(muxB, muxA)});
    simulator->memberIs(to, port, pick<U16>({10, 20}));
    // Settling here lets the agent act while both cables hold the port; otherwise the joining and
    // the leaving reach it together.
    if (pick({false, true})) settle();
    simulator->memberDel(pick({from, from, to}), port);
    if (config->groups(to)->vcableIntfHas(port)) simulator->memberDel(from, port);
  }

  void removeGroup() { simulator->groupDel(pick({muxA, muxB})); }

  void toggleSlice() {
    const char* card = pick({"Linecard3", "Linecard4", "Linecard5"});
    if (!simulator->sliceDel(card)) simulator->sliceIs(card);
    changeSlot();
  }

  // Each flag is drawn anew, so a call can release a slice as well as stall it.
  void stall() {
    for (const auto& [_, slice] : simulator->sliceIterator()) slice->stalledIs(pick({false, true}));
    simulator->translator()->stalledIs(pick({false, true}));
    settle();
  }

  void restart() { chassis->restartAgent(); }

  void catchUp() {
    for (const auto& [_, slice] : simulator->sliceIterator()) slice->stalledIs(false);
    simulator->translator()->stalledIs(false);
    settle();
  }

  bool hasSlice(Umbric::IntfId intf) const {
    return simulator->sliceHas(Hardware::Sand::intfIdToLinecardName(intf));
  }

  void expectConfigurationInForce() const {
    Lines tunnels, translations;
    for (const auto& [muxIntf, group] : config->groupsIterator()) {
      for (const auto& [intf, member] : group->vcableIntfIterator()) {
        if (!hasSlice(muxIntf) || !hasSlice(intf)) continue;
        tunnels.push_back(brief(member) + ">" + brief(muxIntf));
        // With tag 10 on Ethernet4/1 over Ethernet3/48 this adds "eve 4/1:10" and "4/1:10>3/48".
        // If either card is missing, neither is expected.
        translations.insert(translations.end(), {"eve " + brief(member), tunnels.back()});
      }
    }
    EXPECT_THAT(requests(), UnorderedElementsAreArray(translations));
    EXPECT_THAT(published(), UnorderedElementsAreArray(tunnels));
  }

  /// The forwarding side's answers to the requests as they stand now, one key at a time, each with
  /// an answer of an earlier request that a later change has overtaken among them now and then.
  std::vector<std::function<void()>> answers() {
    const auto requested = chassis->vtConfig();
    const auto programmed = chassis->vtStatus();
    std::vector<std::function<void()>> answers;
    for (const auto& [tunnel, flag] : requested->p2pTunnelIterator()) {
      // Remembers each requested tunnel, programmed or not, so that it can return as a late answer
      // once it is no longer requested.
      overtaken.push_back(tunnel);
      // The second test catches a tunnel that is not programmed at all, whatever the lookup gives
      // for a missing key.
      if (programmed->p2pTunnel(tunnel) != flag || !programmed->p2pTunnelHas(tunnel)) {
        // The answers capture copies and run only after the loops, so no collection changes while
        // it is being iterated.
        answers.push_back([=] { programmed->p2pTunnelIs(tunnel, flag); });
      }
    }
    for (const auto& [tunnel, _] : programmed->p2pTunnelIterator()) {
      if (!requested->p2pTunnelHas(tunnel)) {
        answers.push_back([=] { programmed->p2pTunnelDel(tunnel); });
      }
    }
    for (const auto& [intf, member] : requested->defaultEveIterator()) {
      if (programmed->defaultEve(intf) != member) {
        answers.push_back([=] { programmed->defaultEveIs(member); });
      }
    }
    for (const auto& [intf, _] : programmed->defaultEveIterator()) {
      if (!requested->defaultEveHas(intf)) {
        answers.push_back([=] { programmed->defaultEveDel(intf); });
      }
    }
    if (!overtaken.empty() && pick({false, true})) {
      const auto late = overtaken[random() % overtaken.size()];
      // A late answer for a tunnel that is requested again would not be stale. One that is added
      // leaves a tunnel too many, which the next call answers with a deletion.
      if (!requested->p2pTunnelHas(late)) {
        answers.push_back([=] { programmed->p2pTunnelIs(late, true); });
      }
    }
    std::shuffle(answers.begin(), answers.end(), random);
    return answers;
  }

  void answerSome() {
    const auto pending = answers();
    // With three answers pending the count is 0 to 3. The rest are dropped, and the next call
    // works them out again from the state at that time.
    const size_t count = pending.empty() ? 0 : random() % (pending.size() + 1);
    for (size_t answer = 0; answer < count; ++answer) pending[answer]();
  }

  void answerAll() {
    // One pass is not enough: the agent may change its requests while the answers arrive, and a
    // late answer brings back a tunnel that must go again.
    for (auto pending = answers(); !pending.empty(); pending = answers()) {
      for (const auto& answer : pending) answer();
    }
  }

  // The fixed seed gives a failing round the same history on the next run.
  std::mt19937 random{1};
  std::vector<Hardware::Sand::VcableTunnel> overtaken;
};

TEST_F(VcableConvergence, WhatIsConfiguredEndsUpPublishedAndNothingElse) {
  for (int round = 0; round < 500 && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    for (int change = 0; change < 6; ++change) {
      switch (random() % 10) {
        case 0:
          removeGroup();
          break;
        case 1:
          toggleSlice();
          break;
        case 2:
          restart();
          break;
        case 3:
        case 4:
          stall();
          break;
        default:
          moveMember();
      }
    }
    // Stalls last from one change to the next within a round, so they must be lifted before the
    // comparison.
    catchUp();
    expectConfigurationInForce();
  }
}

TEST_F(VcableConvergence, AnswersInAnyOrderEndWhereAFreshAgentStarts) {
  simulator->translator()->stalledIs(true);
  for (int round = 0; round < 300 && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    for (int change = 0; change < 4; ++change) {
      switch (random() % 8) {
        case 0:
          restart();
          break;
        case 1:
        case 2:
          answerSome();
          break;
        default:
          moveMember();
      }
      settle();
    }
    answerAll();
    expectConfigurationInForce();
    const Lines lived = published();
    restart();
    // There is no settle() after the restart: the new agent must publish the same lines from the
    // programmed state it finds.
    EXPECT_THAT(published(), UnorderedElementsAreArray(lived));
  }
}

}  // namespace
}  // namespace Testing
