/*
 * Builds a chassis whose inputs are all in place before an agent runs, then starts the agent and
 * checks what it made of them. The cards must go in first, because they fill the port list from
 * which LAG members and routed ports are picked by index. LAG members take the first two stretches
 * of that list, one port per LAG in each, and routed ports take the stretch after them. The final
 * check compares the status and the driver with the size that was asked for.
 */
#include "LoadedChassis.h"

#include "chassis/BridgingAgents.gen.h"
#include "chassis/Card.gen.h"
#include "driver/Controls.gen.h"
#include "driver/Driver.h"
#include "entities/IntfVlanId.gen.h"
#include "entities/KernelNetworkInfo.gen.h"
#include "entities/SandLag.gen.h"
#include "entities/SandStatus.gen.h"
#include "zyl/Activity.h"
#include "zyl/Singleton.h"

namespace Bench {
namespace {

using namespace Hardware::Sand;

constexpr U32 firstLinecardSlot = 3;
constexpr U32 faps = 6;
constexpr U32 portsPerFap = 30;
constexpr U32 firstFabricSlot = 21;
constexpr U32 fabricCards = 6;
constexpr U32 topologies = 64;
// Lies just above the 3800 VLANs of the full size, so internal VLANs and mapped ones never
// overlap. Its 264 routed ports end at 4064, still a valid VLAN id.
constexpr U32 firstInternalVlan = 3801;

Zyl::Name topology(U32 index) { return Zyl::format("Mst{}", index); }

}  // namespace

LoadedChassis::LoadedChassis(Size size) : size_(size) {
  Zyl::singletonDelAll();
  chassis_ = Host::chassisFactory("chassis");
  chassis_->verifyEnabledIs(false);
  insertCards();
  addLags();
  addRoutedPorts();
  addTopologies();
}

Umbric::IntfId LoadedChassis::lag(U32 index) const {
  return Umbric::IntfId(Zyl::format("Port-Channel{}", index + 1));
}

void LoadedChassis::insertCards() {
  for (U32 index = 0; index < size_.linecards; ++index) {
    // Overwritten on each pass, so the card in the highest slot remains: slot 3 for one card, slot
    // 12 for ten.
    lastLinecard_ = chassis_->insertLinecard(firstLinecardSlot + index, faps, portsPerFap);
    for (U32 port = 1; port <= lastLinecard_->ports(); ++port) {
      ports_.push_back(lastLinecard_->intfId(port));
      chassis_->kernelNetworkInfoRoot()->interfaceByNameIs(intfDeviceName(ports_.back()));
    }
  }
  for (U32 index = 0; index < fabricCards; ++index) {
    chassis_->insertFabricCard(firstFabricSlot + index);
  }
}

void LoadedChassis::addLags() {
  for (U32 index = 0; index < size_.lags; ++index) {
    chassis_->lagAgent()->addLag(lag(index));
    // On the full chassis LAG 0 gets ports 0 and 768 of the list. With 180 ports to a card, these
    // sit on the first and the fifth card.
    for (U32 which : {0, 1}) chassis_->lagAgent()->addMember(lag(index), member(index, which));
  }
}

void LoadedChassis::addRoutedPorts() {
  for (U32 index = 0; index < size_.routedPorts; ++index) {
    const Bridging::VlanIdOrNone vlan(firstInternalVlan + index);
    chassis_->intfVlanIdTable()->internalVlanIdIs(routedPort(index), vlan);
  }
}

void LoadedChassis::addTopologies() {
  constexpr auto forwarding = Bridging::Topology::PortState::forwarding;
  const auto stp = chassis_->stpAgent();
  for (U32 index = 0; index < topologies; ++index) {
    const Zyl::Name name = topology(index);
    stp->addTopology(name);
    for (const Umbric::IntfId port : ports_) stp->setPortState(name, port, forwarding);
    for (U32 place = 0; place < size_.lags; ++place)
      stp->setPortState(name, lag(place), forwarding);
  }
  for (U32 vlan = 1; vlan <= size_.vlans; ++vlan) {
    // Spreads the VLANs evenly: 63 goes to Mst63, 64 to Mst0 and 65 to Mst1. The remainder stays
    // below the number of topologies, so the name is one that was added above.
    stp->mapVlan(topology(vlan % topologies), Bridging::VlanId(vlan));
  }
}

void LoadedChassis::start() const {
  chassis_->startAgent();
  Zyl::activityManager().advance(0);
}

bool LoadedChassis::isProgrammed() const {
  const auto driver = Zyl::singleton<SandDmaDriver>();
  const auto status = chassis_->sysStatus();
  for (const auto& [name, id] : status->swTopoIdIterator()) {
    for (const auto& [lag, placed] : status->lagStatusIterator()) {
      // The driver knows a LAG by a system port id computed from its LAG id, while a routed port
      // is looked up by its physical system port id.
      const auto port = lagIdToSysAggrPortId(FapType::arad, placed->lagDestId().lagId());
      if (!driver->forwarding(id.value(), port)) return false;
    }
    for (U32 index = 0; index < size_.routedPorts; ++index) {
      const SystemPhyPortId port = status->systemPhyPortId(routedPort(index));
      if (!driver->forwarding(id.value(), port.value())) return false;
    }
  }
  // The counts matter as much as the loops: with no topologies or LAGs in the status, the loops
  // would pass without checking anything. Testing for equality also catches entries left over, not
  // just missing ones.
  return status->portMapValid() && status->swTopoIdCount() == topologies &&
         driver->lagMemberCount() == 2 * size_.lags &&
         driver->routedPortCount() == size_.routedPorts &&
         driver->vidToTopoIdCount() == size_.vlans;
}

}  // namespace Bench
