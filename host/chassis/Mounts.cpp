/*
 * Sets up the entities that the host shares with the agent, before any agent exists. mount creates
 * them by name, along with the helpers that work on them; mountBundles then groups some of them in
 * entities of the agent's own types, so it has to run after mount. setPlatformDefaults fills in
 * the limits of the system, which insertCard and insertLinecard consult later.
 */
#include "chassis/ByName.h"
#include "chassis/Chassis.gen.h"
#include "chassis/VcableSimulator.gen.h"
#include "entities/Fhrp.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/SandStatus.gen.h"
#include "entities/SchanAccel.gen.h"
#include "zyl/Zyl.gen.h"

namespace Host {

void Chassis::mount() {
  sysStatusIs("sysStatus");
  sysCliConfigIs("sysCliConfig");
  sysCliReqConfigIs("sysCliReqConfig");
  sysFruConfigIs("sysFruConfig");
  sysSliceConfigIs("sysSliceConfig");
  loadBalanceConfigIs("loadBalanceConfig");
  sandMcastStatusIs("sandMcastStatus");
  schanAccelStatusIs("schanAccelStatus");
  pandrelStatusIs("pandrelStatus");
  myreStatusIs("myreStatus");
  strellStatusIs("strellStatus");
  ip6TcamStatusIs("ip6TcamStatus");
  sandInterruptStatusIs("sandInterruptStatus");

  bridgingConfigIs("bridgingConfig");
  bridgingHwCapabilitiesIs("bridgingHwCapabilities");
  vlanStatusDirIs("vlanStatusDir");
  brTopoConfigIs("brTopoConfig");
  brTopoStatusIs("brTopoStatus");
  topoLibStateIs("topoLibState");
  pvlanLibStateIs("pvlanLibState");
  ethIntfStatusDirIs("ethIntfStatusDir");
  ethLagIntfStatusDirIs("ethLagIntfStatusDir");
  lagConfigDirIs("lagConfigDir");
  lagIntfDeviceNameDirIs("lagIntfDeviceNameDir");
  hwLagInputConfigIs("hwLagInputConfig");
  mlagConfigIs("mlagConfig");
  mlagStatusIs("mlagStatus");
  // Given the directories themselves, so it has to come after both are mounted. The same holds for
  // the topology agent on the next line.
  lagAgentIs(lagConfigDir(), ethLagIntfStatusDir());
  stpAgentIs(brTopoConfig());
  mlagHwStatusIs("mlagHwStatus");

  intfVlanIdTableIs("intfVlanIdTable");
  ipStatusIs("ipStatus");
  ip6StatusIs("ip6Status");
  routingInfoIs("routingInfo");
  routing6InfoIs("routing6Info");
  routing6HwConfigIs("routing6HwConfig");
  routing6HwStatusIs("routing6HwStatus");
  fhrpConfigIs("fhrpConfig");
  // These two configs are children of fhrpConfig, which therefore has to exist first.
  fhrpConfig()->vrrpConfigIs(Routing::Fhrp::vrrpConfigFactory("vrrpConfig"));
  fhrpConfig()->teskConfigIs(Routing::Fhrp::teskConfigFactory("teskConfig"));
  fhrpHwStatusIs("fhrpHwStatus");
  vrMacStatusIs("vrMacStatus");
  virtualMacsStatusIs("virtualMacsStatus");
  sandVirtualRouterStatusIs("sandVirtualRouterStatus");
  sandRouteStatusIs("sandRouteStatus");
  sandRoute6StatusIs("sandRoute6Status");
  cellArpTableDirIs("cellArpTableDir");
  igmpSnoopingStatusIs("igmpSnoopingStatus");
  igmpSnoopingHwConfigIs("igmpSnoopingHwConfig");

  vcableConfigIs("vcableConfig");
  vcableStatusIs("vcableStatus");
  vcableSliceConfigDirIs("vcableSliceConfigDir");
  vcableSliceStatusDirIs("vcableSliceStatusDir");
  vtConfigIs("vtConfig");
  vtStatusIs("vtStatus");
  ethPhyIntfStatusDirIs("ethPhyIntfStatusDir");
  // Works on the same slice directories that the agent's virtual cable is given, so what one side
  // writes there the other can read.
  vcableSimulatorIs(vcableConfig(), vcableSliceConfigDir(), vcableSliceStatusDir());
  vcableSimulator()->translatorIs(vtConfig(), vtStatus());

  kernelNetworkInfoRootIs("kernelNetworkInfoRoot");
  neighborDirIs("neighborDir");
  arpNeighborSharedDataIs("arpNeighborSharedData");

  qosStatusIs("qosStatus");
  qosHwStatusIs("qosHwStatus");
  qosAclHwStatusIs("qosAclHwStatus");
  aclConfigIs("aclConfig");
  mirroringHwStatusIs("mirroringHwStatus");
  sflowHwConfigIs("sflowHwConfig");
  sflowHwStatusIs("sflowHwStatus");
  tevoConfigIs("tevoConfig");
  tevoHwStatusIs("tevoHwStatus");
  tevoHwPlatformIs("tevoHwPlatform");
  yelCountersStatusIs("yelCountersStatus");
  cpuFabricConfigIs("cpuFabricConfig");
  cpuFabricStatusIs("cpuFabricStatus");
  powerFuseIs("powerFuse");

  redundancyStatusIs("redundancyStatus");
  switchoverAgentConfigIs("switchoverAgentConfig");
  fapStatusDirIs("fapStatusDir");
  feStatusDirIs("feStatusDir");
  fruConfigDirIs("fruConfigDir");
  // Line cards are listed in one of these two directories when inserted. descriptionDir looks them
  // up by these exact names, so a change here needs the same change there.
  fruConfigDir()->entityPtrIs("petra", Zyl::dirFactory("petra"));
  fruConfigDir()->entityPtrIs("fap", Zyl::dirFactory("fap"));

  cliRequestDirIs("cliRequestDir");
  cliRequestStatusIs("cliRequestStatus");
}

void Chassis::mountBundles() {
  // Handed to the topology machine when the agent is built, so it must exist by then.
  corvaneSsoStatusIs(createEntity("CorvaneSsoStatus", "corvaneSsoStatus"));

  // A bundle refers to the entities mounted above and does not replace them: the agent is given
  // some of them both directly and through a bundle, and must see the same object either way.
  bridgingBundleIs(createEntity("BridgingInfo", "bridgingInfo"));
  const Zyl::GenericIf bridging = byName(bridgingBundle());
  // Attributes are set by name through the registry, so a misspelt one shows up only when this
  // runs.
  bridging("bridgingHwCapabilitiesIs", bridgingHwCapabilities());
  bridging("bridgingConfigIs", bridgingConfig());
  bridging("vlanStatusDirIs", vlanStatusDir());
  bridging("mlagStatusIs", mlagStatus());

  // Shares its name with the entity mounted as routingInfo, which becomes one of its attributes;
  // they differ in type.
  routingBundleIs(createEntity("RoutingInfo", "routingInfo"));
  const Zyl::GenericIf routing = byName(routingBundle());
  routing("routingInfoIs", routingInfo());
  routing("routing6InfoIs", routing6Info());
  routing("ipStatusIs", ipStatus());
  routing("ip6StatusIs", ip6Status());
  routing("routing6HwConfigIs", routing6HwConfig());
  routing("routing6HwStatusIs", routing6HwStatus());
  routing("vrMacStatusIs", vrMacStatus());

  tevoBundleIs(createEntity("TevoStatus", "tevoStatus"));
  const Zyl::GenericIf tevo = byName(tevoBundle());
  tevo("tevoHwStatusIs", tevoHwStatus());
  tevo("tevoHwPlatformIs", tevoHwPlatform());

  qosBundleIs(createEntity("QosState", "qosState"));
  const Zyl::GenericIf qos = byName(qosBundle());
  qos("qosStatusIs", qosStatus());
  qos("qosHwStatusIs", qosHwStatus());
  qos("qosAclHwStatusIs", qosAclHwStatus());
}

/// Ten line-card slots of Arad chips. A scenario may change any of this before the agent starts.
void Chassis::setPlatformDefaults() {
  using Hardware::Sand::Constants;
  constexpr U32 firstLinecardSlot = 3;
  constexpr U32 linecardSlots = 10;
  constexpr U32 portsPerSlot = 192;
  // Both totals are held in 16 bits, so slots times FAPs times cores must stay below 65536. With 6
  // FAPs per cell and 2 cores per FAP, they would be 60 and 120.
  const U16 faps = linecardSlots * Constants::maxFapsPerCell();
  const U16 cores = faps * Constants::maxCoresPerFap();

  sysFruConfig()->minLinecardSlotIdIs(Fru::SlotId(firstLinecardSlot));
  // The highest slot is included in the range, hence the minus one: 3 + 10 - 1 gives slots 3 to
  // 12.
  sysFruConfig()->maxLinecardSlotIdIs(Fru::SlotId(firstLinecardSlot + linecardSlots - 1));
  sysFruConfig()->maxFapsInSystemIs(faps);
  sysFruConfig()->maxCoresInSystemIs(cores);
  // insertCard enforces this, counting two extra ports per FAP. With 48 front-panel ports, three
  // FAPs need 150 and fit, while four need 200 and are refused.
  sysFruConfig()->maxGSysportsPerSlotIs(portsPerSlot);
  sysFruConfig()->maxGSysportsInSystemIs(linecardSlots * portsPerSlot);
  sysFruConfig()->maxCoprocessorsPerCellIs(4);

  // Also the chip type of a line card inserted without one, which then comes with Strells.
  sysStatus()->oldestFapInSystemIs(Hardware::Sand::FapType::arad);
  // The same totals stand in sysFruConfig; a scenario that changes one should keep the other in
  // step.
  sysStatus()->maxFapsInSystemIs(faps);
  sysStatus()->maxCoresInSystemIs(cores);
  sysStatus()->maxGlobalEgressPortsPerFapIs(32);
  sysStatus()->maxLagsIs(1024);
  sysStatus()->maxMembersPerLagIs(64);

  schanAccelStatus()->schanAccelEnabledIs(true);
}

}  // namespace Host
