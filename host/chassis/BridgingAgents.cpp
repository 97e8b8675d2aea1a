/*
 * Edits the LAG and topology entities that the chassis shares with the agent. Most changes first
 * go through statusOf or configOf, which throw for an unknown LAG or topology before anything is
 * written. A port's membership is kept twice, as the LAG its config entry points to and as a
 * member of the LAG's status; configurePort and join set one side each, and addMember sets both.
 */
#include "chassis/BridgingAgents.gen.h"
#include "entities/Bridging.gen.h"
#include "entities/Interface.gen.h"
#include "entities/Lag.gen.h"

namespace Host {

Zyl::Ptr<Interface::EthLagIntfStatus> LagAgent::statusOf(Umbric::IntfId lag) const {
  if (const auto status = statusDir()->intfStatus(lag)) return status;
  throw Zyl::RangeException(Zyl::format("there is no LAG {}", lag));
}

void LagAgent::addLag(Umbric::IntfId lag) {
  if (statusDir()->intfStatusHas(lag)) return;
  const auto status = Interface::EthLagIntfStatus::EthLagIntfStatusIs(lag);
  // Counted up before it is stamped, so a LAG that is removed and added again under the same id
  // gets a new generation.
  lagsCreatedInc(1);
  status->genIdIs(lagsCreated());
  statusDir()->intfStatusIs(status);
}

void LagAgent::removeLag(Umbric::IntfId lag) {
  statusDir()->intfStatusDel(statusOf(lag)->intfId());
  // The config exists only once a port has been configured for the LAG, so there may be none to
  // delete.
  const auto config = lagConfigDel(lag);
  if (!config) return;
  for (const auto& [port, entry] : configDir()->phyIntfIterator()) {
    if (entry->lag() == config) entry->lagIs(nullptr);
  }
}

void LagAgent::configurePort(Umbric::IntfId lag, Umbric::IntfId port) {
  const auto config = lagConfigIs(statusOf(lag)->intfId());
  auto entry = configDir()->phyIntf(port);
  if (!entry) entry = Lag::EthPhyIntfLagConfig::EthPhyIntfLagConfigIs(port);
  // A port's entry has one LAG, so configuring it for another replaces the first.
  entry->lagIs(config);
  configDir()->phyIntfIs(entry);
}

void LagAgent::unconfigurePort(Umbric::IntfId port) {
  if (const auto entry = configDir()->phyIntf(port)) entry->lagIs(nullptr);
}

void LagAgent::join(Umbric::IntfId lag, Umbric::IntfId port) {
  statusOf(lag)->memberIs(port, true);
}

void LagAgent::leave(Umbric::IntfId lag, Umbric::IntfId port) { statusOf(lag)->memberDel(port); }

void LagAgent::addMember(Umbric::IntfId lag, Umbric::IntfId port) {
  configurePort(lag, port);
  join(lag, port);
}

void LagAgent::removeMember(Umbric::IntfId lag, Umbric::IntfId port) {
  leave(lag, port);
  unconfigurePort(port);
}

Zyl::Ptr<Bridging::Topology::TopoConfig> StpAgent::configOf(const Zyl::Name& topology) const {
  if (const auto found = config()->topoConfig(topology)) return found;
  throw Zyl::RangeException(Zyl::format("there is no topology {}", topology));
}

void StpAgent::addTopology(const Zyl::Name& topology) {
  if (config()->topoConfigHas(topology)) return;
  config()->topoConfigIs(Bridging::Topology::TopoConfig::TopoConfigIs(topology));
}

void StpAgent::removeTopology(const Zyl::Name& topology) {
  const auto removed = configOf(topology);
  // Mappings to the topology go before the topology itself, so that none is left pointing at it.
  for (const auto& [vlan, mapped] : config()->vidToTopoMapIterator()) {
    if (mapped == removed) unmapVlan(vlan);
  }
  config()->topoConfigDel(topology);
}

void StpAgent::mapVlan(const Zyl::Name& topology, Bridging::VlanId vlan) {
  config()->vidToTopoMapIs(vlan, configOf(topology));
}

void StpAgent::unmapVlan(Bridging::VlanId vlan) { config()->vidToTopoMapDel(vlan); }

void StpAgent::setPortState(const Zyl::Name& topology, Umbric::IntfId port,
                            Bridging::Topology::PortState state) {
  const auto ports = configOf(topology);
  if (const auto known = ports->topoPortConfig(port)) return known->stateIs(state);
  const auto added = Bridging::Topology::TopoPortConfig::TopoPortConfigIs(port);
  // The state is set before the entry is added, so a watcher of the topology does not meet a port
  // with a default state.
  added->stateIs(state);
  ports->topoPortConfigIs(added);
}

void StpAgent::removePort(const Zyl::Name& topology, Umbric::IntfId port) {
  configOf(topology)->topoPortConfigDel(port);
}

}  // namespace Host
