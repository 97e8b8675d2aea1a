/*
 * Brings the agent from its bare inputs to a running state. doInit first checks the inputs, then
 * publishes limits and creates the machines and monitors, and only then marks the agent
 * initialized and applies the settings. The order carries meaning: creation relies on the checked
 * pointers, and several setting handlers do nothing before the initialized flag is set. The
 * machines for IGMP snooping and route status are created from handleSchanAccelEnabled, which
 * doInit calls as one of its steps.
 */
#include "agent/AgentSm.gen.h"
#include "agent/Verification.h"
#include "entities/Mirroring.gen.h"
#include "entities/SchanAccel.gen.h"
#include "entities/TopologyLib.gen.h"
#include "types/Bundles.gen.h"
#include "types/Traces.h"
#include "zyl/Activity.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

constexpr U16 maxMirroringSessions = 16;

// Links take a while to come up after a start; counting them sooner would starve the VOQs.
constexpr double firstLinksUpDelay = 300.0;

template <class T>
void require(const Zyl::Ptr<T>& input, std::string_view name) {
  // The name goes into the message because the pointer alone cannot tell which input was absent.
  if (!input) throw Zyl::RangeException(Zyl::format("doInit: the input {} is missing", name));
}

}  // namespace

void AgentSm::doInit() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  // A second run would create the machines again, so doInit is allowed only while the flag is
  // unset.
  ZYL_INVARIANT(!initialized());
  // Throws at the first missing input, before this function has published or created anything.
  requireInputs();

  publishCapabilities();
  createSflowMachines();
  reviewRecordedSlots();
  createLibraryMachines();
  createMonitors();
  if (!sysStatus()->pimEnabled()) sysStatus()->pimEnabledIs("");
  handleSchanAccelEnabled();
  // Parks the verifier, as the end of time never comes due. This has to precede doScheduleVerify,
  // which sets the time to 0.0; the other way round the request would be lost.
  zylVerifierClock().timeMinIs(Zyl::endOfTime);

  // Set before the settings are applied, because handleTevoEnabled and the QoS handlers return
  // early without it.
  initializedIs(true);
  applyGlobalSettings();
  doScheduleVerify(this);
  armLinksUpMonitor(firstLinksUpDelay);
}

void AgentSm::requireInputs() const {
  require(sysStatus(), "sysStatus");
  require(sysCliConfig(), "sysCliConfig");
  require(sysCliReqConfig(), "sysCliReqConfig");
  require(sysFruConfig(), "sysFruConfig");
  require(sysSliceConfig(), "sysSliceConfig");
  require(brTopoConfig(), "brTopoConfig");
  require(brTopoStatus(), "brTopoStatus");
  require(topoLibState(), "topoLibState");
  require(ethIntfStatusDir(), "ethIntfStatusDir");
  require(igmpSnoopingStatus(), "igmpSnoopingStatus");
  require(igmpSnoopingHwConfig(), "igmpSnoopingHwConfig");
  require(ipStatus(), "ipStatus");
  require(mirroringHwStatus(), "mirroringHwStatus");
  require(sflowHwConfig(), "sflowHwConfig");
  require(sflowHwStatus(), "sflowHwStatus");
  require(verifierClock(), "verifierClock");
  require(bridgingInfo(), "bridgingInfo");
  require(routingInfo(), "routingInfo");
  // Safe to dereference here only because the check above throws on null; keep the outer check
  // first.
  require(routingInfo()->routingInfo(), "routingInfo.routingInfo");
  require(routingInfo()->routing6Info(), "routingInfo.routing6Info");
  require(routingInfo()->vrMacStatus(), "routingInfo.vrMacStatus");
  require(sandVirtualRouterStatus(), "sandVirtualRouterStatus");
  require(sandRouteStatus(), "sandRouteStatus");
  require(sandRoute6Status(), "sandRoute6Status");
  require(intfVlanIdTable(), "intfVlanIdTable");
  require(sandDmaConfig(), "sandDmaConfig");
  require(linksUpMonitorClock(), "linksUpMonitorClock");
  // A fixed system gets no DMA monitor, the user of the three inputs below, so it may lack them.
  if (sysStatus()->fixedSystem()) return;
  require(cpuFabricConfig(), "cpuFabricConfig");
  require(cpuFabricStatus(), "cpuFabricStatus");
  require(powerFuse(), "powerFuse");
}

void AgentSm::publishCapabilities() {
  publishSystemLimits();
  mirroringHwStatus()->maxSupportedSessionsIs(maxMirroringSessions);
  // With petraA as the oldest type the flag is left as it was, not set to false.
  if (sysStatus()->oldestFapInSystem() != FapType::petraA) {
    mirroringHwStatus()->cpuDestSupportedIs(true);
  }
}

void AgentSm::createSflowMachines() {
  sflowSmIs(sysStatus(), sflowHwConfig(), sflowHwStatus(), sysCliConfig(), sandDmaConfig());
  sflowTriggerCounterSmIs(Zyl::activityManager().clock(), sflowHwConfig(), sflowHwStatus());
}

void AgentSm::createLibraryMachines() {
  topoLibSmIs("topoLibSm", brTopoConfig(), brTopoStatus(), /*statusInst=*/nullptr,
              bridgingInfo()->bridgingConfig(), topoLibState(),
              Topology::Library::LibSmMode::forwardingAgent, /*ignoreInternalVlan=*/false,
              /*deferProcessing=*/true, /*validIntfPtr=*/0);
  // The machine exists only after topoLibSmIs above, so the directory is attached afterwards.
  topoLibSm()->ethIntfStatusDirIs(ethIntfStatusDir());
  vlanStatusLibSmIs("vlanStatusLibSm", topoLibState(), bridgingInfo()->vlanStatusDir(),
                    /*excludeBlockedPorts=*/false);
}

void AgentSm::createMonitors() {
  monitorSmIs(/*zylFwkActivity=*/nullptr, Zyl::activityManager().clock(), sysCliConfig(),
              sysCliReqConfig(), sysStatus(), this);
  // Must match the early return in requireInputs: past this point the fabric inputs and the power
  // fuse are needed.
  if (sysStatus()->fixedSystem()) return;
  dmaMonitorSmIs(cpuFabricConfig(), cpuFabricStatus(), powerFuse(), sysStatus());
}

/// The polynomial is written here too, for a chassis whose cards have not yet been handed over.
void AgentSm::applyGlobalSettings() {
  handlePetraALagHashConfig();
  handleEcmpHashPolynomial();
  handleTevoEnabled();
  handleJumboFramesSupported();
  handleAradNumEgressReplicationEngines();
  // The initial map is written first because handleCosToTcMap returns early while QoS is not
  // programmable; the map then still has usable entries.
  initializeTcToCosMap();
  handleCosToTcMap();
  handleDscpToTcMap();
  handleIpIntfStatus();
  tryApplyLagHashing();
}

bool AgentSm::isSchanAccelEnabled() const {
  return schanAccelStatus() && schanAccelStatus()->schanAccelEnabled();
}

void AgentSm::handleSchanAccelEnabled() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  // Calling this while acceleration is off, or without its status object, breaks the invariant; it
  // is no handler for switching off.
  ZYL_INVARIANT(isSchanAccelEnabled(), "schanAccelStatus()->schanAccelEnabled()");
  ZYL_TRACE(corvaneTraceHandle(), 1, "SchanAccelEnabled");
  // This can run before doInit has checked the inputs; a machine that lacks one waits until then.
  createIgmpSnoopingMachine();
  createRouteStatusMachine();
}

void AgentSm::createIgmpSnoopingMachine() {
  if (!igmpSnoopingStatus() || !sysStatus()) return;
  schanAccelIgmpSnoopingStatusDirSmIs(igmpSnoopingStatus(), sysStatus(), igmpSnoopingHwConfig());
}

void AgentSm::createRouteStatusMachine() {
  const auto inputs = routingInfo();
  if (!inputs) return;
  // One missing input means no machine at all, never one with part of its inputs. When doInit
  // makes the call, requireInputs has already checked the pointers tested here.
  if (!inputs->routingInfo() || !inputs->routing6Info() || !inputs->vrMacStatus()) return;
  if (!sandRouteStatus() || !sandRoute6Status() || !sandVirtualRouterStatus()) return;
  routingStatusSmIs(inputs->routingInfo(), inputs->routing6Info(), inputs->ipStatus(),
                    inputs->vrMacStatus(), sandRouteStatus(), sandRoute6Status(),
                    sandVirtualRouterStatus());
}

}  // namespace Hardware::Sand
