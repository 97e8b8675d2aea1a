#include "chassis/ByName.h"
#include "chassis/Card.gen.h"
#include "chassis/Chassis.gen.h"
#include "entities/SandConfig.gen.h"
#include "zyl/Clock.h"

namespace Host {
namespace {

void switchOff(const Zyl::Ptr<Zyl::PtrInterface>& machine) {
  if (machine) machine->hasNotificationActiveIs(false);
}

/// Deleting a machine switches it off. The virtual cable is an entity, which has no such switch, so
/// its own machines are deleted in its place.
void deleteMachines(const Zyl::Ptr<Zyl::Entity>& creator) {
  if (const auto vcable = byName(creator)("vcable").as<Zyl::Ptr<Zyl::Entity>>()) {
    for (const char* removal : {"configSmDel", "sliceStatusDirSmDel", "vtSmDel", "lagDmaSmDel"}) {
      byName(vcable)(removal);
    }
  }
  for (const char* removal :
       {"tsmmDel", "kernelNetworkInfoMgrDel", "lagStatusCodefDel", "bridgingSmDel", "lscsmDel",
        "sandDmaSmDel", "sandDmaStandbyCleanupSmDel", "rsdsmDel", "intfVlanIdSmDel", "vcableDel",
        "smDel"}) {
    byName(creator)(removal);
  }
}

}  // namespace

/// An agent that fails to start leaves nothing running.
void Chassis::startAgent() {
  buildAgent();
  try {
    initAgent();
  } catch (...) {
    stopAgent();
    throw;
  }
}

void Chassis::restartAgent() {
  stopAgent();
  startAgent();
}

/// Leaves the machines built and linked, but the agent not yet initialised.
void Chassis::buildAgent() {
  if (root()) throw Zyl::Exception("the chassis has an agent already");
  try {
    sandDmaConfigIs(createEntity("SandDmaConfig", "sandDmaConfig"));
    sandDmaStatusIs(createEntity("SandDmaStatus", "sandDmaStatus"));
    lagStatusDirIs(createEntity("LagStatusDir", "lagStatusDir"));
    rootIs(Zyl::GenericIf::call("Hardware::Sand::rootFactory", "root").as<Zyl::Ptr<Entity>>());
    creatorIs(byName(root())("agentIs", "Corvane").as<Zyl::Ptr<Entity>>());
    createMachines();
    createAgentSm();
    linkMachines();
  } catch (...) {
    stopAgent();
    throw;
  }
}

/// The DMA machine replays nothing, and the LAG status collection ignores what was copied before
/// it existed: each machine must be there before those that feed it.
void Chassis::createMachines() {
  const Zyl::GenericIf create = byName(creator());
  create("kernelNetworkInfoMgrIs", nullptr, kernelNetworkInfoRoot(), neighborDir(),
         arpNeighborSharedData(), "default");
  create("intfVlanIdSmIs", nullptr, bridgingConfig(), pvlanLibState(), intfVlanIdTable());
  create("sandDmaSmIs", sandDmaConfig(), sandDmaStatus(), sysCliConfig(), kernelNetworkInfoRoot());
  create("sandDmaStandbyCleanupSmIs", sysSliceConfig());
  create("tsmmIs", sysStatus(), brTopoConfig(), brTopoStatus(), corvaneSsoStatus());
  create("lscsmIs", sysStatus(), bridgingConfig(), intfVlanIdTable(), sandDmaStatus(),
         sandDmaConfig(), lagStatusDir());
  create("lagStatusCodefIs", Zyl::Clock::ClockIs("lagStatusCodef"), sysStatus(), lagStatusDir());
  create("bridgingSmIs", sysStatus(), bridgingConfig(), hwLagInputConfig(), lagIntfDeviceNameDir(),
         lagConfigDir(), ethLagIntfStatusDir(), brTopoConfig());
  create("rsdsmIs", ipStatus(), vrMacStatus(), intfVlanIdTable(), mlagStatus(), sandDmaStatus(),
         sandDmaConfig());
  create("vcableIs", vcableConfig(), vcableStatus(), vcableSliceConfigDir(), vcableSliceStatusDir(),
         vtConfig(), vtStatus(), ethPhyIntfStatusDir(), sysStatus(), sandDmaStatus());
}

void Chassis::createAgentSm() {
  const Zyl::GenericIf create = byName(creator());
  // clang-format off
  const Zyl::Value agent = create("smIs",
      sysStatus(), sysCliConfig(), sysCliReqConfig(), sysFruConfig(), sysSliceConfig(),
      hwLagInputConfig(), lagIntfDeviceNameDir(), brTopoConfig(), brTopoStatus(), topoLibState(),
      ethIntfStatusDir(), lagConfigDir(), ethLagIntfStatusDir(),
      igmpSnoopingStatus(), igmpSnoopingHwConfig(), ipStatus(), mirroringHwStatus(),
      sflowHwConfig(), sflowHwStatus(), Zyl::Clock::ClockIs("verifier"), verifyEnabled(),
      bridgingBundle(), routingBundle(), routing6HwConfig(), routing6HwStatus(),
      sandVirtualRouterStatus(), sandRouteStatus(), sandRoute6Status(),
      cellArpTableDir(), intfVlanIdTable(), tevoConfig(), tevoBundle(), aclConfig(),
      create("rsdsm"), create("sandDmaSm"), sandDmaConfig(),
      sandMcastStatus(), qosBundle(), yelCountersStatus(), cpuFabricConfig(), cpuFabricStatus(),
      powerFuse(), loadBalanceConfig(), Zyl::Clock::ClockIs("linksUpMonitor"));
  // clang-format on
  agentSmIs(agent.as<Zyl::Ptr<PtrInterface>>());
}

void Chassis::linkMachines() {
  const Zyl::GenericIf agent = byName(agentSm());
  const Zyl::GenericIf machine = byName(creator());
  agent("tsmmIs", machine("tsmm"));
  agent("bridgingSmIs", machine("bridgingSm"));
  agent("lscsmIs", machine("lscsm"));
  agent("lagStatusCodefIs", machine("lagStatusCodef"));

  const Zyl::GenericIf tsmm = machine("tsmm");
  const Zyl::GenericIf lscsm = machine("lscsm");
  const Zyl::GenericIf bridgingSm = machine("bridgingSm");
  lscsm("tsmmIs", machine("tsmm"));
  tsmm("agentSmIs", agentSm());
  tsmm("lagStatusCollectionSmIs", machine("lscsm"));
  bridgingSm("agentSmIs", agentSm());

  agent("schanAccelStatusIs", schanAccelStatus());
  agent("pandrelStatusIs", pandrelStatus());
  agent("myreStatusIs", myreStatus());
  agent("strellStatusIs", strellStatus());
  agent("ip6TcamStatusIs", ip6TcamStatus());
}

/// No loop pass may run between building the agent and this.
void Chassis::initAgent() {
  if (!agentSm()) throw Zyl::Exception("the chassis has no agent to initialise");
  const Zyl::GenericIf agent = byName(agentSm());
  agent("doInit");
  agent("handleOldestFapInSystem");
  if (sysCliConfig()->petraAVoqTailDrop() != 0) agent("handleVoqTailDrop");
  for (const auto& [_, card] : cardIterator()) {
    if (handsOverCards() && !card->cellSm()) handOver(*card);
  }
  agent("agentCommandSmIs", agentSm(), cliRequestDir(), cliRequestStatus());
  createVirtualRmacMachine();
  createSwitchoverMachines();
}

void Chassis::createVirtualRmacMachine() {
  const Zyl::Value machine = Zyl::GenericIf::call(
      "Hardware::Sand::aradVirtualRmacCompatibilitySmFactory", fhrpConfig(), vrMacStatus(),
      virtualMacsStatus(), mlagConfig(), mlagStatus(), mlagHwStatus(), fhrpHwStatus());
  virtualRmacSmIs(machine.as<Zyl::Ptr<PtrInterface>>());
}

/// The configuration stays, so the machine must not tell the operator that VRRP was deconfigured.
void Chassis::dropVirtualRmacMachine() {
  if (virtualRmacSm()) byName(virtualRmacSm())("ignoreDeletionIs", true);
  switchOff(virtualRmacSm());
  virtualRmacSmIs(nullptr);
}

void Chassis::createSwitchoverMachines() {
  const auto create = [&](const Zyl::String& type, const auto&... inputs) {
    const Zyl::Value machine = Zyl::GenericIf::create("Hardware::Sand::" + type, redundancyStatus(),
                                                      switchoverAgentConfig(), inputs...);
    return machine.as<Zyl::Ptr<PtrInterface>>();
  };
  hwSyncSmIs(create("CorvaneSwitchoverHwSyncSm", fapStatusDir(), feStatusDir()));
  dmaReadySmIs(
      create("CorvaneSwitchoverDmaReadySm", fruConfigDir(), byName(creator())("sandDmaSm")));
}

void Chassis::dropSwitchoverMachines() {
  switchOff(dmaReadySm());
  switchOff(hwSyncSm());
  dmaReadySmIs(nullptr);
  hwSyncSmIs(nullptr);
}

/// Ends the agent as its process's end would: the mounted entities and the driver keep their state.
/// Letting go of the machines is not enough, since a scenario may still hold any of them.
void Chassis::stopAgent() {
  dropSwitchoverMachines();
  dropVirtualRmacMachine();
  if (creator()) deleteMachines(creator());
  if (root()) byName(root())("agentDel");
  for (const auto& [_, card] : cardIterator()) card->cellSmIs(nullptr);
  agentSmIs(nullptr);
  creatorIs(nullptr);
  rootIs(nullptr);
  sandDmaConfigIs(nullptr);
  sandDmaStatusIs(nullptr);
  lagStatusDirIs(nullptr);
}

}  // namespace Host
