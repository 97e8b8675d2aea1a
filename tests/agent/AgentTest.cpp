#include "agent/AgentSm.gen.h"
#include "agent/Root.gen.h"
#include "bridging/BridgingSm.gen.h"
#include "bridging/Topology.gen.h"
#include "chassis/BridgingAgents.gen.h"
#include "chassis/ByName.h"
#include "entities/Ip.gen.h"
#include "entities/Mirroring.gen.h"
#include "entities/MrouteLib.gen.h"
#include "entities/Power.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/SandLag.gen.h"
#include "entities/SandStatus.gen.h"
#include "entities/SchanAccel.gen.h"
#include "entities/Tevo.gen.h"
#include "entities/TopologyLib.gen.h"
#include "support/ChassisTest.h"
#include "types/SandDma.gen.h"

namespace Hardware::Sand {
namespace {

using Testing::advance;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class Agent : public Testing::ChassisTest {
 protected:
  /// The arguments that the running agent was built from, some of them replaced.
  Zyl::Value::List agentArguments(const std::map<std::string_view, Zyl::Value>& replaced = {}) {
    const Zyl::Operation& constructor = AgentSm::zylType().operations.front();
    Zyl::Value::List arguments;
    for (std::size_t index = 0; index < constructor.arity(); ++index) {
      const std::string_view name = constructor.parameter(index);
      arguments.push_back(replaced.contains(name) ? replaced.at(name)
                                                  : Host::byName(agent())(name));
    }
    return arguments;
  }
};

TEST_F(Agent, StartPublishesCapabilitiesAndSettings) {
  chassis->tevoConfig()->enabledIs(true);
  chassis->sysCliConfig()->petraAL3LagHashOnIs(true);
  chassis->startAgent();

  // A copy, which a write in place leaves as it is.
  const auto limits = Zyl::singleton<SystemLimits>()->sysFruConfig();
  EXPECT_EQ(limits->maxLinecardSlotId(), chassis->sysFruConfig()->maxLinecardSlotId());
  EXPECT_EQ(limits->maxGSysportsPerSlot(), chassis->sysFruConfig()->maxGSysportsPerSlot());
  chassis->sysFruConfig()->maxGSysportsPerSlotIs(1);
  EXPECT_NE(limits->maxGSysportsPerSlot(), 1U);
  EXPECT_EQ(chassis->mirroringHwStatus()->maxSupportedSessions(), 16);
  EXPECT_TRUE(chassis->mirroringHwStatus()->cpuDestSupported());
  EXPECT_TRUE(chassis->tevoHwPlatform()->runnable());
  EXPECT_TRUE(chassis->sysStatus()->petraAL3LagHashOn());
  EXPECT_EQ(agent()->topoLibSm()->ethIntfStatusDir(), chassis->ethIntfStatusDir());
  EXPECT_EQ(agent()->zylLinksUpMonitorClock().timeMin(), Zyl::now() + 300);

  EXPECT_EQ(chassis->bridgingHwCapabilities()->maxFrameSize(), 4000);
  chassis->sysCliConfig()->jumboFramesSupportedIs(true);
  EXPECT_EQ(chassis->bridgingHwCapabilities()->maxFrameSize(), 9236);
}

TEST_F(Agent, StartOnPetraWithFixedSchedulingLeavesBothOff) {
  chassis->sysStatus()->oldestFapInSystemIs(FapType::petraA);
  chassis->sysCliConfig()->voqSchedulingSchemeIs(VoqSchedulingScheme::fixed);
  chassis->startAgent();
  EXPECT_FALSE(chassis->mirroringHwStatus()->cpuDestSupported());
  EXPECT_EQ(agent()->zylLinksUpMonitorClock().timeMin(), Zyl::endOfTime);
}

TEST_F(Agent, CommandLineSettingsDependOnlyOnTheConfigurationAsItIs) {
  const auto write = [](CliConfig& config, bool set) {
    config.petraAL3LagHashOnIs(set);
    config.ecmpHashPolynomialIs(HashPolynomialIndex(set ? 5 : 0));
    config.aradNumEgressReplicationEnginesIs(set ? 7 : 0);
    config.jumboFramesSupportedIs(set);
    config.petraAVoqTailDropIs(set ? 50 : 1);
    config.voqSchedulingSchemeIs(set ? VoqSchedulingScheme::fixed : VoqSchedulingScheme());
  };
  const auto configure = [&](CliConfig& config) { write(config, true); };
  const auto settings = [&] {
    const auto status = chassis->sysStatus();
    return Zyl::format("{} {} {} {} {} {}", status->petraAL3LagHashOn(),
                       status->ecmpHashPolynomial(), status->aradNumEgressReplicationEngines(),
                       chassis->bridgingHwCapabilities()->maxFrameSize(),
                       chassis->tevoHwStatus()->defHighThreshold().value(),
                       agent()->zylLinksUpMonitorClock().timeMin() == Zyl::endOfTime);
  };
  configure(*chassis->sysCliConfig());
  chassis->startAgent();
  const std::string fresh = settings();
  EXPECT_EQ(fresh, "True 5 7 9236 5242880 True");

  const auto mounted = chassis->sysCliConfig();
  const auto other = cliConfigFactory("other");
  const auto refused = lagHashingProfileFactory("refused");
  refused->lagFlowHashOnIs(true);
  refused->lagHashPolynomialIs(6);
  other->lagHashingProfilesIs(refused);
  chassis->loadBalanceConfig()->slotConfigIs(Fru::SlotId(3), "refused");
  const struct {
    const char* path;
    std::function<void()> change;
  } paths[] = {
      {"while running", [&] { configure(*mounted); }},
      {"while no agent runs",
       [&] {
         chassis->stopAgent();
         configure(*mounted);
         chassis->startAgent();
       }},
      {"pointed elsewhere and back",
       [&] {
         configure(*mounted);
         // The other configuration's LAG hash polynomial and tail drop are refused; the settings
         // after each still hold.
         EXPECT_THROW(agent()->sysCliConfigIs(other), Zyl::RangeException);
         EXPECT_EQ(chassis->bridgingHwCapabilities()->maxFrameSize(), 4000);
         EXPECT_NE(agent()->zylLinksUpMonitorClock().timeMin(), Zyl::endOfTime);
         agent()->sysCliConfigIs(mounted);
       }},
  };
  for (const auto& [path, change] : paths) {
    SCOPED_TRACE(path);
    chassis->restartAgent();
    write(*mounted, false);
    change();
    EXPECT_EQ(settings(), fresh);
  }
}

TEST_F(Agent, AMissingInputIsNamedBeforeAnythingIsWritten) {
  chassis->powerFuseDel();
  chassis->buildAgent();
  EXPECT_RAISES(chassis->initAgent(), Zyl::RangeException, "powerFuse");
  EXPECT_EQ(chassis->mirroringHwStatus()->maxSupportedSessions(), 0);
  EXPECT_FALSE(agent()->initialized());
}

TEST_F(Agent, NoInputBeforeTheStartStopsIt) {
  chassis->schanAccelStatus()->schanAccelEnabledIs(false);
  chassis->buildAgent();
  chassis->tevoConfig()->enabledIs(true);
  chassis->sysCliReqConfig()->clearCountersRequestIs("all", true);
  chassis->yelCountersStatus()->rqpDiscardsLastOccurredIs(1, Zyl::now());
  chassis->sysStatus()->oldestFapInSystemIs(FapType::jericho);
  agent()->doSetVerifyTime();
  advance(0);
  EXPECT_FALSE(chassis->tevoHwPlatform()->runnable());
  EXPECT_EQ(agent()->zylVerifierClock().timeMin(), Zyl::endOfTime);
}

TEST_F(Agent, IsKeptForTheSameArgumentsAndReplacedForOthers) {
  chassis->startAgent();
  const Zyl::GenericIf byName = Host::byName(creator());
  const auto first = agent();
  byName.invokeWith("smIs", agentArguments({{"verifyEnabled", Zyl::toValue(false)}}));
  EXPECT_EQ(creator()->sm(), first);
  EXPECT_FALSE(first->verifyEnabled());

  byName.invokeWith("smIs", agentArguments({{"aclConfig", Zyl::Value()}}));
  EXPECT_NE(creator()->sm(), first);
  EXPECT_FALSE(creator()->sm()->initialized());
  EXPECT_TRUE(first->hasNotificationActive());
}

TEST_F(Agent, ItsMachinesForgetAnAgentThatWasReplaced) {
  chassis->startAgent();
  const auto topologies = creator()->tsmm();
  const auto lags = creator()->bridgingSm();
  Host::byName(creator()).invokeWith("smIs", agentArguments({{"aclConfig", Zyl::Value()}}));
  chassis->agentSmIs(creator()->sm());
  EXPECT_FALSE(topologies->agentSm());
  EXPECT_FALSE(lags->agentSm());

  // Both ask the agent they were linked to for a verification pass.
  chassis->stpAgent()->addTopology("A");
  chassis->stpAgent()->mapVlan("A", Bridging::VlanId(10));
  chassis->lagAgent()->addLag(Umbric::IntfId("Port-Channel5"));
  advance(0);
  EXPECT_TRUE(chassis->sysStatus()->swTopoIdHas("A"));
  EXPECT_TRUE(chassis->sysStatus()->lagStatusHas(Umbric::IntfId("Port-Channel5")));
}

TEST_F(Agent, EveryHandlerWithoutArgumentsBearsAbsentInputs) {
  const auto tester = ipMulticastGroupTesterFactory("tester");
  chassis->buildAgent();
  Zyl::Value::List nothing(agentArguments().size());
  nothing[20] = Zyl::toValue(true);  // verifyEnabled
  const Zyl::GenericIf bare = Host::byName(tester).invokeWith("agentSmIs", nothing);

  for (const bool initialized : {false, true}) {
    tester->agentSm()->initializedIs(initialized);
    for (const Zyl::Operation& operation : AgentSm::zylType().operations) {
      const bool isHandler =
          operation.name.starts_with("handle") || operation.name.starts_with("do");
      const bool hasPrecondition =
          operation.name == "doInit" || operation.name == "handleSchanAccelEnabled";
      if (isHandler && !hasPrecondition && operation.arity() == 0) bare(operation.name);
    }
  }
}

TEST_F(Agent, RequestsForVerificationShareOnePass) {
  chassis->startAgent();
  const Testing::TraceCapture capture("Corvane/8-9");
  const auto passes = [&] {
    advance(0);
    const std::string text = capture.text();
    int count = 0;
    for (auto at = text.find("AgentSm::doVerify()"); at != text.npos; ++count) {
      at = text.find("AgentSm::doVerify()", at + 1);
    }
    return count;
  };
  const int atStart = passes();
  EXPECT_GE(atStart, 1);
  chassis->tevoConfig()->enabledIs(true);
  chassis->tevoConfig()->enabledIs(false);
  EXPECT_EQ(passes(), atStart + 1);
  EXPECT_THAT(capture.text(), Not(HasSubstr("skipping")));

  chassis->tevoConfig()->enabledIs(true);
  agent()->verifyEnabledIs(false);
  EXPECT_EQ(passes(), atStart + 1);
  EXPECT_THAT(capture.text(), HasSubstr("skipping verification since it is no longer enabled"));
}

using AgentDeathTest = Agent;

// A reported failure ends the check of its machine only. The later checks still run, and a
// device routed on two VLANs stops the agent while the topologies are in disorder too.
TEST_F(AgentDeathTest, AFailedCheckEndsOnlyTheCheckOfItsMachine) {
  chassis->ipStatus()->ipIntfStatusIs(Ip::ipIntfStatusFactory(Umbric::IntfId("Vlan10")));
  chassis->startAgent();
  chassis->sysStatus()->swTopoIdIs("Unconfigured", SwTopoId(7));
  dmaConfig()->virtualMacIs(Umbric::EthAddr("02:00:00:00:00:01"));
  chassis->sysStatus()->pimEnabled()->pimVlanEnabledIs(Bridging::VlanId(10), true);
  agent()->doVerify();
  EXPECT_THAT(Testing::takeVerificationFailures(),
              ElementsAre("topoSm( iter.key() )", "vmacCorrect == vmacSet",
                          "pimEnabled == hwStatus()->pimEnabled()->pimVlanEnabled( vlanId() )"));

  const Umbric::IntfId port("Ethernet3/1");
  dmaConfig()->routedPortIs({"et3_1", 20, port});
  dmaConfig()->routedPortIs({"et3_1", 30, port});
  EXPECT_DEATH(agent()->doVerify(), "Same routed device seen on multiple VLANs");
}

TEST_F(AgentDeathTest, ItsOwnBrokenRulesStopIt) {
  chassis->buildAgent();
  chassis->schanAccelStatus()->schanAccelEnabledIs(false);
  EXPECT_DEATH(agent()->doInit(), "schanAccelStatus\\(\\)->schanAccelEnabled\\(\\)");
  chassis->schanAccelStatus()->schanAccelEnabledIs(true);
  chassis->initAgent();
  EXPECT_DEATH(agent()->doInit(), "!initialized\\(\\)");
  chassis->tevoHwPlatform()->runnableIs(true);
  EXPECT_DEATH(advance(0), "runnable\\(\\) == tevoConfig\\(\\)->enabled\\(\\)");
}

}  // namespace
}  // namespace Hardware::Sand
