#include "agent/AgentSm.gen.h"
#include "entities/SandRouting.gen.h"
#include "routing/RouteStatus.gen.h"
#include "system/Simulation.h"

namespace Simulation {

/// Every handler of the routing status writes the MAC it replaces as the old one, so the two differ
/// from a change of the MAC until the next run of any handler.
void Run::followRouterMac(const std::function<void()>& event, bool runsHandler) {
  noteRoutingStatusStart();
  const auto published = rig.chassis->sandVirtualRouterStatus();
  const Umbric::EthAddr before = published->virtualRouterMacAddress();
  event();
  if (noteRoutingStatusStart()) return;
  if (published->virtualRouterMacAddress() != before) {
    routerMacReplaced = before;
  } else if (runsHandler) {
    routerMacReplaced.reset();
  }
}

bool Run::routingStatusHears(bool six) const {
  const auto agent = Zyl::uncheckedCast<Hardware::Sand::AgentSm>(rig.chassis->agentSm());
  const auto machine = agent ? agent->routingStatusSm() : nullptr;
  if (!machine) return false;
  return six ? machine->routing6Info() == rig.chassis->routing6Info()
             : machine->routingInfo() == rig.chassis->routingInfo();
}

/// A new machine's start runs every handler, and leaves both MACs the current one.
bool Run::noteRoutingStatusStart() {
  const auto agent = Zyl::uncheckedCast<Hardware::Sand::AgentSm>(rig.chassis->agentSm());
  const void* const machine = agent ? agent->routingStatusSm().get() : nullptr;
  if (machine == routingStatusSeen) return false;
  routingStatusSeen = machine;
  routerMacReplaced.reset();
  return true;
}

}  // namespace Simulation
