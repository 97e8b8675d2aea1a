/*
 * Starts two reactors for virtual router MACs: one is handed the configuration, the other the
 * status and the places where results are published.
 */
#include "routing/Traces.h"
#include "routing/VirtualRmac.gen.h"

namespace Hardware::Sand {

void AradVirtualRmacCompatibilitySm::handleInitialized() {
  initializedIs(true);
  ZYL_TRACE_ENTRY(vrrpTraceHandle(), 8);
  aradVirtualRmacConfigReactorIs(this, config(), mlagConfig(), mlagHwStatus());
  aradVirtualRmacStatusReactorIs(this, vrMacStatus(), virtualMacsStatus(), mlagStatus(),
                                 fhrpHwStatus());
}

}  // namespace Hardware::Sand
