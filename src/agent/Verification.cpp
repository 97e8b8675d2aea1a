#include "agent/Verification.h"

#include "agent/AgentSm.gen.h"
#include "bridging/BridgingSm.gen.h"
#include "bridging/LagStatusCodef.gen.h"
#include "bridging/LagStatusCollection.gen.h"
#include "bridging/Topology.gen.h"
#include "routing/RoutedPorts.gen.h"
#include "sanddma/SandDmaSm.gen.h"
#include "types/Bundles.gen.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {

void doScheduleVerify(const Zyl::Ptr<AgentSm>& agent) {
  if (!agent || !agent->verifyEnabled()) return;
  ZYL_TRACE(
      corvaneTraceHandle(), 7,
      "void Hardware::Sand::doScheduleVerify(Hardware::Sand::AgentSm::Ptr) Scheduling verify");
  agent->doSetVerifyTime();
}

void AgentSm::doSetVerifyTime() { zylVerifierClock().timeMinIs(0.0); }

void AgentSm::handleVerify() {
  // A pass that comes due before doInit is not lost: doInit asks for one itself.
  if (initialized()) {
    ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
    if (verifyEnabled()) {
      doVerify();
    } else {
      ZYL_TRACE(corvaneTraceHandle(), 9,
                "handleVerify skipping verification since it is no longer enabled");
    }
  }
  zylVerifierClock().timeMinIs(Zyl::endOfTime);
}

namespace {

/// Runs one machine's check as a pass of its own, so that a failure it reports ends that check
/// alone: the checks after it, the DMA machine's and the agent's own among them, still run.
template <class Machine>
void verifyMachine(const Machine& machine) {
  if (machine) Zyl::verificationPass([&] { machine->doVerify(); });
}

}  // namespace

void AgentSm::doVerify() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  verifyMachine(tsmm());
  verifyMachine(rsdsm());
  verifyMachine(bridgingSm());
  verifyMachine(sandDmaSm());
  verifyMachine(lagStatusCodef());
  verifyMachine(lscsm());
  verifyTevo();
  verifyIpInterfaces();
}

void AgentSm::verifyTevo() const {
  if (!tevoConfig() || !tevoStatus() || !tevoStatus()->tevoHwPlatform()) return;
  ZYL_INVARIANT(tevoStatus()->tevoHwPlatform()->runnable() == tevoConfig()->enabled());
}

}  // namespace Hardware::Sand
