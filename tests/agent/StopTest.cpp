/*
 * Stops an agent and checks that its machines, which the test keeps alive through pointers of its
 * own, no longer listen to anything. It also makes a start fail and checks that no root or agent
 * is left and that the next start succeeds. Most machines are found by walking the attributes of
 * the creator and its vcable.
 */
#include "agent/AgentSm.gen.h"
#include "agent/Root.gen.h"
#include "chassis/ByName.h"
#include "support/ChassisTest.h"

namespace Hardware::Sand {
namespace {

using Stop = Testing::ChassisTest;

TEST_F(Stop, SilencesTheMachinesThatAreStillHeld) {
  const auto card = chassis->insertLinecard(3, 1, 2);
  chassis->startAgent();
  Testing::advance(0);
  const auto root = chassis->root();
  const auto oldCreator = creator();
  const auto oldAgent = agent();
  const Zyl::GenericIf top = Host::byName(oldCreator);
  const Zyl::GenericIf vcable = top("vcable");
  // These pointers outlast stopAgent(), so each machine can still be asked afterwards whether its
  // notifications are active.
  std::vector<Zyl::Ptr<Zyl::PtrInterface>> held = {oldAgent, card->cellSm(),
                                                   chassis->virtualRmacSm(), chassis->hwSyncSm(),
                                                   chassis->dmaReadySm()};
  // Found through the types, so that a machine added later cannot be forgotten.
  for (const Zyl::GenericIf& owner : {top, vcable}) {
    const auto& type = owner.value().as<Zyl::Ptr<Zyl::Entity>>()->fwkType();
    for (const std::string_view attribute : type.attributes) {
      // Each attribute of the creator is read, whatever its name, but of vcable only those that
      // end in "Sm".
      if (!attribute.ends_with("Sm") && &type != &AgentCreator::zylType()) continue;
      const auto machine = owner(attribute).as<Zyl::Ptr<Zyl::PtrInterface>>();
      if (attribute != "vcable") held.push_back(machine);
    }
  }

  chassis->stopAgent();
  for (const auto& machine : held) {
    EXPECT_FALSE(machine->hasNotificationActive()) << machine->fwkType().name;
  }
  EXPECT_FALSE(card->cellSm());

  const Testing::TraceCapture capture("Corvane/0-9");
  // An input changes after the stop; a machine that still listened could react and leave a trace.
  chassis->sysCliConfig()->jumboFramesSupportedIs(true);
  Testing::advance(1000);
  EXPECT_EQ(capture.text(), "");
}

TEST_F(Stop, FollowsAStartThatFailsHalfWay) {
  chassis->powerFuseDel();
  EXPECT_RAISES(chassis->startAgent(), Zyl::RangeException, "powerFuse");
  EXPECT_FALSE(chassis->root());
  EXPECT_FALSE(agent());

  chassis->powerFuseIs("powerFuse");
  chassis->startAgent();
  EXPECT_TRUE(agent()->initialized());
}

}  // namespace
}  // namespace Hardware::Sand
