/*
 * Marks a VLAN as PIM enabled for as long as its IP interface lists the all-PIM-routers group
 * among its multicast addresses. Each notification reads the membership afresh, writes or deletes
 * the VLAN's entry and then verifies the result. The entry is also deleted when the machine
 * prepares to die.
 */
#include "routing/Pim.h"

#include <ostream>

#include "entities/MrouteLib.gen.h"
#include "entities/SandStatus.gen.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

constexpr Umbric::IpAddr allPimRouters(224, 0, 0, 13);

/// An IP interface can appear before the agent's start has created the entity.
Zyl::Ptr<MrouteLib::PimEnabled> pimEnabledOf(Status& status) {
  return status.pimEnabled() ? status.pimEnabled() : status.pimEnabledIs("");
}

}  // namespace

void IpIntfStatusSm::handleInitialized() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  // Comes first, since handleMcAddr does nothing while the machine is uninitialized.
  initializedIs(true);
  handleMcAddr();
}

void IpIntfStatusSm::handleMcAddr(Umbric::IpAddr mcAddr) {
  ZYL_INVARIANT(initialized());
  ZYL_TRACE(corvaneTraceHandle(), 8, "IpIntfStatusSm::handleMcAddr {}", mcAddr);
  // The address is just traced; membership is read anew, so a repeated or unrelated notification
  // leaves the same result.
  handleMcAddr();
}

void IpIntfStatusSm::handleMcAddr() {
  if (!initialized() || !ipIntfStatus()) return;
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  const Bridging::VlanId vlan(vlanId());
  if (ipIntfStatus()->mcaddrHas(allPimRouters)) {
    pimEnabledOf(*hwStatus())->pimVlanEnabledIs(vlan, true);
  } else {
    // Disabled is the absence of an entry, not a stored false.
    pimEnabledOf(*hwStatus())->pimVlanEnabledDel(vlan);
  }
  doVerify();
}

void IpIntfStatusSm::doVerify() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 9);
  if (!ipIntfStatus()) return;
  const Bridging::VlanId vlan(vlanId());
  const bool pimEnabled = ipIntfStatus()->mcaddrHas(allPimRouters);
  const auto published = hwStatus()->pimEnabled();
  Zyl::verificationPass([&] {
    // With no entity published yet, the VLAN counts as not enabled.
    ZYL_VERIFY(pimEnabled == (published && published->pimVlanEnabled(vlan)),
               "pimEnabled == hwStatus()->pimEnabled()->pimVlanEnabled( vlanId() )");
  });
}

void IpIntfStatusSm::doPrepareToDie() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  const Bridging::VlanId vlan(vlanId());
  pimEnabledOf(*hwStatus())->pimVlanEnabledDel(vlan);
}

std::ostream& operator<<(std::ostream& stream, const IpIntfStatusSm& machine) {
  return stream << "IpIntfStatusSm::operator<<( " << machine.vlanId() << " )";
}

}  // namespace Hardware::Sand
