#include <random>

#include "vcable/VcableTest.h"

namespace Testing {
namespace {

using testing::UnorderedElementsAreArray;

/// Changes come faster than the neighbours answer them.
class VcableConvergence : public VcableTest {
 protected:
  template <class T>
  T pick(std::initializer_list<T> choices) {
    return choices.begin()[random() % choices.size()];
  }

  void moveMember() {
    const auto port = pick({port3, port4, port5});
    const auto [to, from] = pick({std::pair(muxA, muxB), std::pair(muxB, muxA)});
    simulator->memberIs(to, port, pick<U16>({10, 20}));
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
        translations.insert(translations.end(), {"eve " + brief(member), tunnels.back()});
      }
    }
    EXPECT_THAT(requests(), UnorderedElementsAreArray(translations));
    EXPECT_THAT(published(), UnorderedElementsAreArray(tunnels));
  }

  std::mt19937 random{1};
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
    catchUp();
    expectConfigurationInForce();
  }
}

}  // namespace
}  // namespace Testing
