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

void AgentSm::doVerify() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  Zyl::verificationPass([&] {
    if (const auto machine = tsmm()) machine->doVerify();
    if (const auto machine = rsdsm()) machine->doVerify();
    if (const auto machine = bridgingSm()) machine->doVerify();
    if (const auto machine = sandDmaSm()) machine->doVerify();
    if (const auto machine = lagStatusCodef()) machine->doVerify();
    if (const auto machine = lscsm()) machine->doVerify();
    verifyTevo();
    verifyIpInterfaces();
  });
}

void AgentSm::verifyTevo() const {
  if (!tevoConfig() || !tevoStatus() || !tevoStatus()->tevoHwPlatform()) return;
  ZYL_INVARIANT(tevoStatus()->tevoHwPlatform()->runnable() == tevoConfig()->enabled());
}

}  // namespace Hardware::Sand
