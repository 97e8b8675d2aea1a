// The topologies' share of a verification pass. It reads the driver back.

#include "bridging/Stp.h"
#include "bridging/Topology.gen.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {

void TopoSmManager::doVerify() {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8);
  if (!hasInputs()) return;
  Zyl::verificationPass([&] {
    verifyIds();
    for (const auto& [name, topology] : topoSmIterator()) topology->doVerify();
    verifyVlans();
  });
}

/// A standby may be ahead of the published ids or behind them.
void TopoSmManager::verifyIds() const {
  if (isActive()) {
    for (const auto& [name, _] : sysStatus()->swTopoIdIterator()) {
      ZYL_VERIFY(topoSmHas(name), "topoSm( iter.key() )");
    }
    // Each published name was just found to have a machine, so equal counts also rule out a
    // machine without a published id.
    ZYL_VERIFY(sysStatus()->swTopoIds() == topoSms());
  }
  for (const auto& [name, _] : brTopoConfig()->topoConfigIterator()) {
    const SwTopoId id = sysStatus()->swTopoId(name);
    if (isActive()) ZYL_VERIFY(!id.isNull(), "!!swTopoId");
    // Only a standby may get here without an id, while it waits for the active to publish one.
    if (id.isNull()) continue;
    ZYL_VERIFY(topoSmHas(name), "topoSm( topoName )");
    ZYL_VERIFY(topoSm(name)->topoId() == id, "topoSm( topoName )->topoId() == swTopoId");
  }
  // Together with the loop above, equal counts show that no id is still published for a topology
  // that left the configuration.
  if (isActive()) ZYL_VERIFY(brTopoConfig()->topoConfigs() == sysStatus()->swTopoIds());
}

void TopoSmManager::verifyVlans() const {
  for (const auto& [vlan, config] : brTopoConfig()->vidToTopoMapIterator()) {
    const auto topology = topoSm(config->name());
    // Without a machine, or with one that still holds another configuration object, there is no
    // settled id to expect, so the VLAN is passed over.
    if (!topology || topology->topoConfig() != config) continue;
    const U16 expectedTopoId = topology->topoId().value();
    // The driver is compared with the machine's own id, not the published one, so a standby is
    // measured by what it has applied itself.
    const U16 topoId = sandDmaVidToTopoIdGet(stpStateHandle, vlan.value());
    if (topoId != expectedTopoId) {
      ZYL_TRACE(topoTraceHandle(), 3, "vlan Id {} failed topoId verify {} != {}", vlan, topoId,
                expectedTopoId);
    }
    ZYL_VERIFY(topoId == expectedTopoId);
  }
}

void TopoSm::doVerify() {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " topo {} topoId {}", name(), topoId());
  if (!topoConfig()) return;
  Zyl::verificationPass([&] {
    for (const auto& [port, _] : topoConfig()->topoPortConfigIterator()) {
      // handleTopoPortConfig creates no machine for CPU ports, so requiring one would fail here.
      if (Umbric::CpuIntfId::isCpuIntfId(port)) continue;
      ZYL_VERIFY(topoPortSmHas(port), "topoPortSm( iter->intfId() )");
    }
    for (const auto& [port, machine] : topoPortSmIterator()) machine->doVerify();
  });
}

void TopoPortSm::doVerify() {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " ( {}  {} topoId={} sysPortId={} ) ", topoName(), intfId(),
                  topoId(), sysPortId());
  // Without a system port there is nothing to read back. A LAG member's port keeps the state it
  // had on joining, which need not match what shouldForward() says now.
  if (!topoSm() || sysPortId() == noSysPort || isLagMember()) return;
  const bool expectedState = shouldForward();
  const bool state = sandDmaTopoPortStateGet(stpStateHandle, topoId().value(), sysPortId());
  if (state != expectedState) {
    ZYL_TRACE(topoTraceHandle(), 3, " port {} failed stp state verify {} != {} topoId={}", intfId(),
              int{state}, int{expectedState}, topoId());
  }
  Zyl::verificationPass([&] { ZYL_VERIFY(state == expectedState); });
}

}  // namespace Hardware::Sand
