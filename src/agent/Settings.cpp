/*
 * Carries CLI settings over to the objects that act on them, and reapplies the whole set when the
 * configuration object is replaced. A handler whose source or target is absent returns without
 * writing.
 */
#include <exception>

#include "agent/AgentSm.gen.h"
#include "agent/Verification.h"
#include "types/Bundles.gen.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

constexpr U32 jumboFrameSize = 9236;
constexpr U32 ordinaryFrameSize = 4000;

}  // namespace

void AgentSm::handleTevoEnabled() {
  if (!initialized()) return;
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  if (!tevoConfig() || !tevoStatus() || !tevoStatus()->tevoHwPlatform()) return;
  tevoStatus()->tevoHwPlatform()->runnableIs(tevoConfig()->enabled());
  // The pass compares runnable with the configured value, so it is asked for only after the write.
  doScheduleVerify(this);
}

void AgentSm::handleJumboFramesSupported() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 7);
  if (!sysCliConfig() || !bridgingInfo() || !bridgingInfo()->bridgingHwCapabilities()) return;
  bridgingInfo()->bridgingHwCapabilities()->maxFrameSizeIs(
      sysCliConfig()->jumboFramesSupported() ? jumboFrameSize : ordinaryFrameSize);
}

/// Every setting of a new configuration is applied, also after one of them is refused; the first
/// refusal then reaches the caller.
void AgentSm::handleRepointedCliConfig() {
  std::exception_ptr refusal;
  for (const auto handler :
       {&AgentSm::handlePetraALagHashConfig, &AgentSm::handleEcmpHashPolynomial,
        &AgentSm::handleProfileEntries, &AgentSm::handleAradNumEgressReplicationEngines,
        &AgentSm::handleJumboFramesSupported, &AgentSm::handleVoqTailDrop,
        &AgentSm::handleFpVoqConnectorSchedScheme, &AgentSm::followGlobalLagHashing}) {
    try {
      (this->*handler)();
    } catch (const Zyl::RangeException&) {
      // Only a RangeException is held back; another exception leaves at once and skips the
      // remaining handlers. Later refusals are dropped, since the caller can receive just one.
      if (!refusal) refusal = std::current_exception();
    }
  }
  if (refusal) std::rethrow_exception(refusal);
}

}  // namespace Hardware::Sand
