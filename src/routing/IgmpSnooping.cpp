/*
 * Keeps a count of the VLANs in the snooping status and turns it into one trapping flag, on while
 * the count is above zero. VLAN notifications write the flag just when it would change, while
 * publishTrapping writes it regardless. Separately, the oldest FAP type in the system decides
 * which multicast is handled in software.
 */
#include "routing/IgmpSnooping.gen.h"
#include "routing/Traces.h"

namespace Hardware::Sand {

void SchanAccelIgmpSnoopingStatusDirSm::handleVlanStatus() {
  ROUTING_TRACE(mcastTraceHandle(), 8, "ISSDWSm::handleVlanStatus()");
  if (!igmpSnoopingStatus()) return;
  for (const auto& [vlanId, _] : igmpSnoopingStatus()->vlanStatusIterator()) {
    handleVlanStatus(vlanId);
  }
}

void SchanAccelIgmpSnoopingStatusDirSm::handleVlanStatus(Bridging::VlanId vlanId) {
  ROUTING_TRACE(mcastTraceHandle(), 8, "ISSDWSm::handleVlanStatus() {}", vlanId);
  // Leaving before the count is stored matters: a change counted with nowhere to publish it would
  // not show as a change next time.
  if (!igmpSnoopingStatus() || !sandStatus()) return;
  // Counting notifications would drift: a replaced entry gives one too.
  const bool wasSnooping = numEnabledVlans() > 0;
  numEnabledVlansIs(igmpSnoopingStatus()->vlanStatusCount());
  const bool snooping = numEnabledVlans() > 0;
  // Going from 0 to 2 VLANs writes true, from 2 to 1 nothing, from 1 to 0 false.
  if (snooping != wasSnooping) sandStatus()->igmpTrappingEnabledIs(snooping);
}

/// The flag outlives the agent: an earlier one may have left it on for VLANs that are gone now.
void SchanAccelIgmpSnoopingStatusDirSm::publishTrapping() {
  if (!sandStatus()) return;
  sandStatus()->igmpTrappingEnabledIs(numEnabledVlans() > 0);
}

void SchanAccelIgmpSnoopingStatusDirSm::handleOldestFapInSystem() {
  ROUTING_TRACE(mcastTraceHandle(), 8, "ISSDWSm::handleOldestFapInSystem()");
  const auto hwConfig = igmpSnoopingHwConfig();
  if (!hwConfig || !sandStatus()) return;
  const bool inSoftware = sandStatus()->oldestFapInSystem() == FapType::petraA;
  hwConfig->pimSwForwardingIs(inSoftware);
  hwConfig->linkLocalMulticastSwForwardingIs(inSoftware);
  // Unlike its neighbours, this setting does not depend on the FAP type.
  hwConfig->igmpSwFloodingWhenSnoopingDisabledIs(true);
  hwConfig->pimSwFloodingWhenSnoopingDisabledIs(inSoftware);
  hwConfig->linkLocalMulticastSwFloodingWhenSnoopingDisabledIs(inSoftware);
}

void SchanAccelIgmpSnoopingStatusDirSm::numEnabledVlansDec(U16 amount) {
  numEnabledVlansIs(numEnabledVlans() - amount);
}

}  // namespace Hardware::Sand
