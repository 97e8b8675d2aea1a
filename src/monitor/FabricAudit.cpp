/*
 * Asks the fabric cards' agents for an audit by raising a generation number in the status, once
 * the request has been logged and noted in the history.
 */
#include "agent/LogCatalogue.h"
#include "monitor/Monitor.h"
#include "monitor/SandMonitorSm.gen.h"

namespace Hardware::Sand {

void SandMonitorSm::handleFabricAudit() {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::handleFabricAudit() {}",
            monitoringState());
  // Without a fabric the request leaves no log message, no history entry and no new generation.
  if (!status()->haveFabric()) return;
  Zyl::log(SAND_FABRIC_REQUEST_AUDIT);
  record(Zyl::now(), "Fabric audit requested");
  doTriggerFabricAudit();
}

/// The cards' own agents act on the new generation; no result comes back.
void SandMonitorSm::doTriggerFabricAudit() {
  ZYL_TRACE(sandMonitorTraceHandle(), 1, "SandMonitorSm::doTriggerFabricAudit()");
  // Written before the generation, so an agent that acts on the new number finds its time in
  // place.
  status()->fabricAuditLastOccurredIs(Zyl::now());
  status()->fabricAuditGenIdInc(1);
  ZYL_TRACE(sandMonitorTraceHandle(), 0, "Starting search for faulty fabriccards");
  ZYL_TRACE(sandMonitorTraceHandle(), 1, "fabricAuditLastOccurred {} fabricAuditGenId {}",
            status()->fabricAuditLastOccurred(), status()->fabricAuditGenId());
}

}  // namespace Hardware::Sand
