#include <functional>

#include "agent/AgentSm.gen.h"
#include "chassis/ByName.h"
#include "entities/SandLag.gen.h"
#include "support/ChassisTest.h"

namespace Hardware::Sand {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr Fru::SlotId slot(3);

Zyl::Ptr<LagHashingProfile> profile(const Zyl::Name& name, U16 seed, U8 polynomial = 0) {
  const auto made = lagHashingProfileFactory(name);
  made->lagHashSeedIs(seed);
  made->lagFlowHashOnIs(true);
  made->lagHashPolynomialIs(polynomial);
  return made;
}

class Hashing : public Testing::ChassisTest {
 protected:
  Hashing() {
    cli->globalLagHashing()->lagHashSeedIs(1);
    chassis->startAgent();
    chassis->loadBalanceConfig()->slotConfigIs(slot, "mine");
  }

  U16 seed() const { return chassis->sysStatus()->slotLagHashing(slot)->lagHashSeed(); }
  int polynomial() const {
    return chassis->sysStatus()->slotLagHashing(slot)->lagHashPolynomial().value();
  }

  const Zyl::Ptr<CliConfig> cli = chassis->sysCliConfig();
};

TEST_F(Hashing, ASlotFollowsItsProfileAndFallsBackToTheGlobalOne) {
  EXPECT_EQ(seed(), 1);
  const auto first = profile("mine", 2);
  cli->lagHashingProfilesIs(first);
  EXPECT_EQ(seed(), 2);
  first->lagHashSeedIs(3);
  EXPECT_EQ(seed(), 3);

  cli->lagHashingProfilesIs(profile("mine", 4));
  cli->lagHashingProfiles("mine")->lagHashSeedIs(5);
  EXPECT_EQ(seed(), 5);
  cli->lagHashingProfilesDel("mine");
  EXPECT_EQ(seed(), 1);
  EXPECT_EQ(agent()->lagHashingProfileCount(), 0);

  cli->lagHashingProfilesIs(profile("", 6));
  chassis->loadBalanceConfig()->slotConfigDel(slot);
  EXPECT_EQ(seed(), 6);
}

TEST_F(Hashing, PolynomialsAreWrittenAsTheChipsNumberThem) {
  for (const auto& [configured, written] : {std::pair(0, 0), {3, 13}, {5, 5}, {12, 12}, {13, 13}}) {
    cli->lagHashingProfilesIs(profile("mine", 0, configured));
    EXPECT_EQ(polynomial(), written);
  }
  cli->lagHashingProfiles("mine")->lagFlowHashOnIs(false);
  EXPECT_EQ(polynomial(), 12);
}

TEST_F(Hashing, ARefusedPolynomialAppliesOnceCorrected) {
  const auto refusal = ElementsAre(HasSubstr("HwHashPolynomialIndex"));
  cli->lagHashingProfilesIs(profile("mine", 2, 6));
  EXPECT_THAT(Testing::takeEscapedExceptions(), refusal);
  EXPECT_EQ(seed(), 2);
  EXPECT_EQ(polynomial(), 12);
  cli->lagHashingProfiles("mine")->lagHashPolynomialIs(4);
  EXPECT_EQ(polynomial(), 4);

  // The same when the whole configuration is replaced: the profiles after it are watched too.
  const auto other = cliConfigFactory("other");
  other->lagHashingProfilesIs(profile("mine", 3, 7));
  other->lagHashingProfilesIs(profile("yours", 0));
  EXPECT_RAISES(agent()->sysCliConfigIs(other), Zyl::RangeException, "HwHashPolynomialIndex");
  EXPECT_TRUE(agent()->lagHashingProfileHas("yours"));
  other->lagHashingProfiles("mine")->lagHashPolynomialIs(1);
  EXPECT_EQ(polynomial(), 1);
}

TEST_F(Hashing, ARefusedPolynomialHoldsUpNeitherTheAgentNorACard) {
  for (const bool fixedSystem : {false, true}) {
    SCOPED_TRACE(fixedSystem);
    chassis->stopAgent();
    chassis->sysStatus()->fixedSystemIs(fixedSystem);
    cli->lagHashingProfilesIs(profile("mine", 2, 6));
    const Testing::TraceCapture capture("Corvane/0");
    chassis->startAgent();
    EXPECT_THAT(capture.text(), HasSubstr("LAG hash polynomial refused"));
    EXPECT_NE(agent()->zylLinksUpMonitorClock().timeMin(), Zyl::endOfTime);

    chassis->insertLinecard(slot.value(), 1, 2);
    EXPECT_TRUE(chassis->sysStatus()->systemPhyPortIdHas(Umbric::IntfId("Ethernet3/1")));
    EXPECT_RAISES(agent()->handleSlotConfig(slot), Zyl::RangeException, "HwHashPolynomialIndex");
    chassis->pullCard(slot.value());
    EXPECT_FALSE(agent()->cellSmHas(slot));
  }
}

TEST_F(Hashing, AssigningByNameCreatesTheSlotsEntryOnlyForAProfile) {
  const Fru::SlotId unseen(9);
  agent()->assignLagHashingProfile(nullptr, unseen);
  EXPECT_FALSE(chassis->sysStatus()->slotLagHashingHas(unseen));
  agent()->assignLagHashingProfile(profile("any", 8), unseen);
  EXPECT_EQ(chassis->sysStatus()->slotLagHashing(unseen)->lagHashSeed(), 8);
}

// A slot on the global profile ends with what a restart on the same configuration writes, however
// the profile was replaced or the agent's watcher pointed elsewhere meanwhile.
TEST_F(Hashing, ASlotOnTheGlobalProfileEndsAsAfterARestart) {
  chassis->insertLinecard(slot.value(), 1, 2);
  const auto mounted = cli->globalLagHashing();
  const auto other = profile("other", 20);
  const auto agentByName = [&](auto... arguments) { Host::byName(agent())(arguments...); };
  const struct {
    const char* path;
    std::function<void()> change;
  } paths[] = {
      {"the configuration's global profile replaced", [&] { cli->globalLagHashingIs(other); }},
      {"the replaced profile changed",
       [&] {
         cli->globalLagHashingIs(other);
         other->lagHashSeedIs(21);
       }},
      {"the agent pointed at another profile and back",
       [&] {
         agentByName("globalLagHashingIs", other);
         mounted->lagHashSeedIs(22);
         agentByName("globalLagHashingIs", mounted);
       }},
      {"the agent left without one and given it back",
       [&] {
         agentByName("globalLagHashingDel");
         mounted->lagHashSeedIs(23);
         agentByName("globalLagHashingIs", mounted);
       }},
  };
  for (const auto& [path, change] : paths) {
    change();
    const U16 lived = seed();
    chassis->restartAgent();
    EXPECT_EQ(seed(), lived) << path;
    chassis->stopAgent();
    cli->globalLagHashingIs(mounted);
    chassis->startAgent();
  }
}

}  // namespace
}  // namespace Hardware::Sand
