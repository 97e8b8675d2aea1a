#include "agent/AgentSm.gen.h"
#include "entities/SandRouting.gen.h"
#include "routing/RouteStatus.gen.h"
#include "system/Simulation.h"

namespace Simulation {

/// Every handler of the routing status writes the MAC it replaces as the old one, so the two differ
/// from a change of the MAC until the next run of any handler.
void Run::followRouterMac(const std::function<void()>& event, bool runsHandler) {
  const auto published = rig.chassis->sandVirtualRouterStatus();
  const Umbric::EthAddr before = published->virtualRouterMacAddress();
  event();
  if (published->virtualRouterMacAddress() != before) {
    routerMacReplaced = before;
  } else if (runsHandler) {
    routerMacReplaced.reset();
  }
}

const void* Run::routingStatusMachine() const {
  const auto agent = Zyl::uncheckedCast<Hardware::Sand::AgentSm>(rig.chassis->agentSm());
  return agent ? agent->routingStatusSm().get() : nullptr;
}

}  // namespace Simulation
