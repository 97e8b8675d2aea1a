// Keeps the ports that are configured into each LAG.

#include "bridging/LagRules.h"
#include "bridging/Traces.h"
#include "entities/Lag.gen.h"

namespace Hardware::Sand {

void BridgingSm::handleLagConfig() {
  if (!initialized() || !lagConfigDir()) return;
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  // A port whose entry went unseen would otherwise stay counted in its LAG and keep its machine.
  for (const auto& [port, _] : intfSmIterator()) {
    if (!lagConfigDir()->phyIntfHas(port)) handleLagConfig(port);
  }
  for (const auto& [port, _] : lagConfigDir()->phyIntfIterator()) handleLagConfig(port);
}

void BridgingSm::handleLagConfig(Umbric::IntfId port) {
  if (!initialized() || !lagConfigDir()) return;
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", port);
  if (isPeer(port)) return;
  const auto entry = lagConfigDir()->phyIntf(port);
  leaveConfiguredLag(port);
  if (!entry) {
    intfSmDel(port);
    return;
  }
  if (const auto machine = intfSm(port); !machine || machine->epilc() != entry) {
    // An entry replaced unannounced would leave the machine listening to the old one.
    if (machine) intfSmDel(port);
    intfSmIs(/*zylFwkActivity=*/nullptr, port, entry, this);
  }
  if (const auto lag = entry->lag()) joinConfiguredLag(port, lag->intfId());
}

void BridgingSm::leaveConfiguredLag(Umbric::IntfId port) {
  const auto indexed = configuredLagOfPort_.extract(port);
  if (!indexed) return;
  // The index outlives a LagConfig that went with its LAG.
  const auto config = lagConfig(indexed.mapped());
  if (config && config->memberDel(port)) maybeChangeLagType(*this, config->intfId());
}

void BridgingSm::joinConfiguredLag(Umbric::IntfId port, Umbric::IntfId lag) {
  lagConfigIs(lag)->memberIs(port, true);
  configuredLagOfPort_[port] = lag;
  if (!lag.empty()) maybeChangeLagType(*this, lag);
}

void IntfSm::handleInitialized() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", intfId());
  initializedIs(true);
}

void IntfSm::handleLagConfig() {
  if (!initialized()) return;
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", intfId());
  if (const auto manager = bridgingSm()) manager->handleLagConfig(intfId());
}

}  // namespace Hardware::Sand
