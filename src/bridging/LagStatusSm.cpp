/*
 * Carries one LAG's status into the DMA driver's configuration as a switch port, one entry per
 * member and, where the LAG has an internal VLAN, a routed port. Member ids are recorded in the
 * machine first and reach the driver only once the switch port exists, so handleLagDestId and the
 * member handlers may run in either order. The collection's member-to-LAG map is kept in step,
 * because the topologies ask it whether a port belongs to a LAG. The second-hop machine at the end
 * only mirrors member ids and writes nothing to the driver.
 */
#include "bridging/LagDevices.h"
#include "bridging/LagStatusCollection.gen.h"
#include "bridging/Topology.gen.h"
#include "bridging/Traces.h"
#include "driver/Helpers.h"
#include "types/SandDma.gen.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

constexpr U32 noDestId = 0xffffffff;
constexpr U32 lagTrafficClass = 7;

// Only a hardware LAG has a destination computed from its LAG id and the oldest chip kind; a
// software LAG gets noDestId.
SandDmaConfig::SwitchPort switchPortOf(const LagStatus& lag, FapType fapType,
                                       Umbric::EthAddr bridgeMac) {
  const LagDestinationId destination = lag.lagDestId();
  const U32 destId =
      destination.hwLag() ? lagIdToSysAggrPortId(fapType, destination.lagId()) : noDestId;
  return SandDmaConfig::SwitchPort(intfDeviceName(lag.intfId()), destId, lagTrafficClass,
                                   /*pandrelName=*/"", /*petraNum=*/0, /*ctrl=*/false,
                                   destination.hwLag(), bridgeMac);
}

void updateLagDeviceMember(Umbric::IntfId lag, Umbric::IntfId member, LagMemberId id, bool add,
                           SandDmaConfig& config) {
  const Zyl::String lagDev = intfDeviceName(lag);
  const Zyl::String memberDev = intfDeviceName(member);
  if (add) {
    ZYL_TRACE(lagTraceHandle(), 5, "Adding {} {} {} to DMA driver", lagDev, memberDev, id);
  } else {
    // A late removal must not undo a newer claim. If a port goes from LAG A to LAG B and B is
    // handled first, the entry already names B, so A's removal stops here. An empty holder does
    // not stop it, and the removal is still written.
    const Zyl::String holder = config.lagMember(memberDev).lagName();
    if (!holder.empty() && holder != lagDev) return;  // The port has moved on to another LAG.
    ZYL_TRACE(lagTraceHandle(), 5, "Deleting {} {} {} from DMA driver", lagDev, member, id);
    config.lagMemberDel(memberDev);
  }
  // The DMA machine ignores an entry that is merely gone: a removal needs the LAG and the id.
  config.lagMemberIs({lagDev, memberDev, id.value(), add});
}

}  // namespace

void LagStatusSm::handleInitialized() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " lagName={}", intfId());
  ZYL_INVARIANT(!initialized());
  initializedIs(true);
  // The LAG may have changed since the collection's start kept its device.
  const auto lags = sandDmaStatus()->getSandDmaLags();
  if (LagDevice device = lags->lagDevice(intfDeviceName(intfId())); device.kept()) {
    syncLagMembers(*lags, device, *lagStatus());
  }
  // The switch port goes first, so that members admitted next can be written at once. If the
  // collection's inputs are not there yet, they are merely recorded.
  handleLagDestId();
  handleMemberId();
}

void LagStatusSm::handleLagDestId() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " lagName={}", intfId());
  if (!initialized()) return;
  ZYL_INVARIANT(lagStatus(), "hwLs");
  const auto collection = lagStatusCollectionSm();
  if (!collection || !collection->sandStatus() || !collection->bridgingConfig()) return;

  const auto switchPort = switchPortOf(*lagStatus(), collection->sandStatus()->oldestFapInSystem(),
                                       collection->bridgingConfig()->bridgeMacAddr());
  // This has to be read before the switch port is written, which ends the wait. With three members
  // recorded beforehand, the first successful run writes the port and then three entries; a later
  // run, such as one for a new bridge MAC, rewrites the port alone.
  const bool membersWait = !hasSwitchPort();
  sandDmaConfig()->switchPortIs(switchPort);
  if (membersWait) addMembers();
  if (const auto vlan = collection->internalVlanOf(intfId()); !vlan.isNull()) {
    // The routed port needs a switch port that the driver reports as created, but the VLAN is
    // recorded regardless, so the collection can later tell which VLAN the LAG leaves.
    if (sandDmaStatus()->switchPort(switchPort.ifName()).created()) {
      collection->sandDmaConfig()->routedPortIs({switchPort.ifName(), vlan.value(), intfId()});
    }
    internalVlanIdIs(vlan);
  }
  collection->updateTopologies(intfId());
}

/// While a software LAG's member has no id, its port carries the member's own state. The
/// destination stays as it is when the id comes back, so nothing else would restore the LAG's.
void LagStatusSm::handleMemberReturn(Umbric::IntfId port) {
  const SystemPhyPortId sysPort = lagStatus()->lagDestId().systemPhyPortId();
  // The return shows only while the status has the id and this machine does not, so this must run
  // before handleMemberId records it.
  if (sysPort.isNull() || memberIdHas(port) || !lagStatus()->memberIdHas(port)) return;
  const auto collection = lagStatusCollectionSm();
  const auto sandStatus = collection ? collection->sandStatus() : nullptr;
  if (sandStatus && sandStatus->systemPhyPortId(port) == sysPort) {
    collection->updateTopologies(intfId());
  }
}

void LagStatusSm::handleMemberId(Umbric::IntfId port) {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " lagName={} intfName={}", intfId(), port);
  if (!initialized() || !lagStatus()) return;
  if (const LagMemberId id = lagStatus()->memberId(port); id.isNull()) {
    // The status no longer knows the id, so the one recorded here is taken out and handed on for
    // the driver's removal entry.
    releaseMember(port, memberIdDel(port));
  } else {
    admitMember(port, id);
  }
}

void LagStatusSm::handleMemberId() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " lagName={}", intfId());
  if (!lagStatus()) return;
  for (const auto& [port, _] : lagStatus()->memberIdIterator()) handleMemberId(port);
}

// The recorded ids stay in place, which keeps the iteration valid; the collection deletes the
// whole machine afterwards.
void LagStatusSm::doDeleteLagMembers() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " lagName={}", intfId());
  for (const auto& [port, id] : memberIdIterator()) releaseMember(port, id);
}

bool LagStatusSm::hasSwitchPort() const {
  return sandDmaConfig()->switchPortHas(intfDeviceName(intfId()));
}

void LagStatusSm::admitMember(Umbric::IntfId port, LagMemberId id) {
  memberIdIs(port, id);
  if (const auto collection = lagStatusCollectionSm()) collection->memberToLagMapIs(port, intfId());
  // The driver adds a member only to a LAG that it has, so the member waits for the switch port,
  // which waits for the collection's inputs.
  if (hasSwitchPort()) updateLagDeviceMember(intfId(), port, id, /*add=*/true, *sandDmaConfig());
}

void LagStatusSm::addMembers() {
  for (const auto& [port, id] : memberIdIterator()) {
    updateLagDeviceMember(intfId(), port, id, /*add=*/true, *sandDmaConfig());
  }
}

void LagStatusSm::releaseMember(Umbric::IntfId port, LagMemberId id) {
  const Umbric::IntfId lag = intfId();
  // Another LAG may have claimed the port already, and its map entry must survive this release.
  if (const auto collection = lagStatusCollectionSm()) {
    // The topologies write a port only once it has left the map.
    if (collection->memberToLagMap(port) == lag) collection->memberToLagMapDel(port);
    if (const auto topologies = collection->tsmm()) {
      for (const auto& [name, topology] : topologies->topoSmIterator()) {
        topology->handleLagMemberRemove(lag, port);
      }
    }
  }
  updateLagDeviceMember(lag, port, id, /*add=*/false, *sandDmaConfig());
}

void LagStatusSm::doVerify() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " lagName={}", intfId());
  Zyl::verificationPass([&] {
    if (!hasSwitchPort()) return;  // The members wait for it.
    // A removal leaves an entry with add false, so a recorded member whose last write was a
    // removal fails here.
    for (const auto& [port, _] : memberIdIterator()) {
      const SandDmaConfig::LagMember lagMember = sandDmaConfig()->lagMember(intfDeviceName(port));
      ZYL_VERIFY(lagMember.add());
    }
  });
}

void L3SecondHopLagStatusSm::handleMemberIdL3SecondHopLag(Umbric::IntfId port) {
  if (!l3SecondHopLagStatus()) return;
  const LagMemberId id = l3SecondHopLagStatus()->memberId(port);
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " lagName={} intfName={} del {}", intfId(), port,
                  int{id.isNull()});
  if (id.isNull()) {
    memberIdDel(port);
  } else {
    memberIdIs(port, id);
  }
}

void L3SecondHopLagStatusSm::handleMemberIdL3SecondHopLag() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " lagName={}", intfId());
  if (!l3SecondHopLagStatus()) return;
  for (const auto& [port, _] : l3SecondHopLagStatus()->memberIdIterator()) {
    handleMemberIdL3SecondHopLag(port);
  }
}

}  // namespace Hardware::Sand
