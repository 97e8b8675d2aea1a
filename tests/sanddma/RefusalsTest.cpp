#include <random>

#include "agent/Verification.h"
#include "entities/Bridging.gen.h"
#include "entities/IntfVlanId.gen.h"
#include "entities/SandStatus.gen.h"
#include "support/ChassisTest.h"
#include "types/SandDma.gen.h"
#include "zyl/Trace.h"

namespace Hardware::Sand {
namespace {

using DmaRefusals = Testing::ChassisTest;

// Whether a LAG's routed port is written depends on whether the driver created the LAG. However
// that goes, the LAG must not be left on two VLANs: the verification pass would stop the agent.
TEST_F(DmaRefusals, NeverLeaveARoutedLagOnTwoVlans) {
  constexpr int changes = 2000;
  const Umbric::IntfId lag("Port-Channel5");
  const LagDestinationId destination(true, true, LagId(5), SystemPhyPortId::null());
  chassis->startAgent();
  const Testing::TraceCapture capture("SandDma/8");
  Zyl::traceLevelsIs("Corvane/8");
  driver->failAtRandom(0.4, 1);
  std::minstd_rand random(1);
  int passesWhileRouted = 0;

  for (int change = 0; change < changes; ++change) {
    const auto small = static_cast<U8>(1 + random() % 3);
    const std::function<void()> choices[] = {
        [&] { chassis->sysStatus()->lagStatusIs(lag, destination); },
        [&] { chassis->sysStatus()->lagStatusDel(lag); },
        [&] { chassis->intfVlanIdTable()->internalVlanIdIs(lag, Bridging::VlanIdOrNone(small)); },
        [&] { chassis->intfVlanIdTable()->internalVlanIdDel(lag); },
        [&] {
          chassis->bridgingConfig()->bridgeMacAddrIs(Umbric::EthAddr({2, 0, 0, 0, 0, small}));
        }};
    choices[random() % std::size(choices)]();
    doScheduleVerify(agent());
    Testing::advance(1);
    passesWhileRouted += dmaConfig()->routedPortCount() == 1;
  }
  EXPECT_GT(passesWhileRouted, changes / 10);
  // Whatever the machines before it report, the DMA machine's check runs in every pass.
  const std::string text = capture.text();
  const auto count = [&](std::string_view call) {
    int found = 0;
    for (auto at = text.find(call); at != text.npos; at = text.find(call, at + 1)) ++found;
    return found;
  };
  EXPECT_GE(count("AgentSm::doVerify()"), changes);
  EXPECT_EQ(count("SandDmaSm::doVerify()"), count("AgentSm::doVerify()"));
  Testing::takeVerificationFailures();  // The other machines may report what the driver refused.
}

}  // namespace
}  // namespace Hardware::Sand
