/*
 * Gives each configured topology a small numeric id, keeps a TopoSm for it under that id, and
 * writes the id of each VLAN's topology to the driver. The active supervisor takes ids from a free
 * queue and publishes them in sysStatus(); a standby only follows what is published. Publishing an
 * id runs handleSwTopoId, which rewrites the topology's VLANs and then returns to handleTopoConfig
 * to build the machine. VLAN membership is held twice, by VLAN in vidToTopo and by topology in
 * topoToVidSet, and the two must change together.
 */
#include <bitset>

#include "agent/Verification.h"
#include "bridging/Stp.h"
#include "bridging/Topology.gen.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

constexpr U16 maxTopoId = SwTopoId::max().value();

// The larger of the two limits decides. A limit equal to maxTopoId still passes, and one above it
// throws before any driver state is allocated.
void requireEnoughIds(const Bridging::Topology::Status& status) {
  if (std::max(status.maximumTopologiesSupported(), status.maximumMstpInstances()) <= maxTopoId) {
    return;
  }
  throw Zyl::RangeException(
      "the platform has more topologies than there are ids: "
      "( SwTopoId::max() >= brTopoStatus()->maximumTopologiesSupported() ) && "
      "( SwTopoId::max() >= brTopoStatus()->maximumMstpInstances() )");
}

StpState* allocateStpState() {
  if (StpState* handle = sandDmaAllocateStpState()) return handle;
  throw Zyl::InternalException("the DMA driver is not present or gave no spanning-tree state");
}

}  // namespace

bool TopoSmManager::hasInputs() const {
  return sysStatus() && brTopoConfig() && corvaneSsoStatus();
}

// Dereferences the SSO status unchecked, so call it only after hasInputs() has held.
bool TopoSmManager::isActive() const { return !corvaneSsoStatus()->standby(); }

void TopoSmManager::handleInitialized() {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8);
  ZYL_INVARIANT(!initialized());
  // Set before the replay below, because handleStandby and the handlers it calls assert
  // initialized().
  initializedIs(true);
  // A start that fails must leave the handle to the manager that stays.
  requireEnoughIds(*brTopoStatus());
  // allocateStpState throws instead of returning null, so the handle is never overwritten with
  // null. It has to be in place before the next two calls, which reach the driver through it.
  stpStateHandle = allocateStpState();
  handleStandby();
  clearUnmappedVlans();
}

/// A VLAN that left the map while no agent ran still has its topology's id in the driver, and
/// would follow the port states of whichever topology holds that id.
void TopoSmManager::clearUnmappedVlans() {
  if (!hasInputs()) return;
  for (U16 value = Bridging::VlanId::min().value(); value <= Bridging::VlanId::max().value();
       ++value) {
    const Bridging::VlanId vlan(value);
    const bool unmapped = !brTopoConfig()->vidToTopoMapHas(vlan);
    // VLANs that read 0 need no write. For the others handleVidToTopoMap finds no configuration,
    // takes its removal branch and writes the null id.
    if (unmapped && sandDmaVidToTopoIdGet(stpStateHandle, value) != 0) handleVidToTopoMap(vlan);
  }
}

// Replays the whole configuration, and the order matters. The ids are synchronised first so that
// the active has a filled queue to allocate from. Topologies come before VLANs because
// handleVidToTopoMap looks up the id that handleTopoConfig may just have allocated.
void TopoSmManager::handleStandby() {
  if (!hasInputs()) return;
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " standby={}", int{!isActive()});
  ZYL_INVARIANT(initialized());
  doSyncSwTopoId();
  for (const auto& [name, _] : brTopoConfig()->topoConfigIterator()) handleTopoConfig(name);
  for (const auto& [vlan, _] : brTopoConfig()->vidToTopoMapIterator()) handleVidToTopoMap(vlan);
}

// Rebuilds the free queue from the published ids, so that it holds just those that no configured
// topology uses. If ids 3 and 5 are published but only the topology of 3 is still configured, 5 is
// reset in the driver, unpublished and queued, while 3 is marked used and left out. A standby
// resets 5 too, but leaves the published ids and the queue alone.
void TopoSmManager::doSyncSwTopoId() {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8);
  // Indexed by the id's value, hence one bit more than the highest id.
  std::bitset<maxTopoId + 1> used;
  for (const auto& [name, id] : sysStatus()->swTopoIdIterator()) {
    if (brTopoConfig()->topoConfigHas(name)) {
      used.set(id.value());
      continue;
    }
    ZYL_TRACE(topoTraceHandle(), 3, "topo {} doesn't exist  Freeing topoId {}", name, id);
    resetTopology(id);
    if (isActive()) sysStatus()->swTopoIdDel(name);
  }
  if (!isActive()) {
    ZYL_TRACE_ENTRY(topoTraceHandle(), 3, "not updating freeSwTopoIdQueue since we are not active");
    return;
  }
  freeSwTopoIdQueueDelAll();  // It is still filled if this supervisor was active before.
  for (U16 id = SwTopoId::min().value(); id <= maxTopoId; ++id) {
    if (!used[id]) freeSwTopoIdQueueEnq(SwTopoId(id));
  }
}

void TopoSmManager::allocSwTopoIdIfNeeded(const Zyl::String& topoName) {
  if (!sysStatus()->swTopoId(topoName).isNull()) return;
  // A machine kept from the standby's time has an id that the active freed and others may have used
  // or reset since: it goes, so that the topology starts afresh with whichever id it gets.
  if (topoSmHas(topoName)) {
    ZYL_TRACE(topoTraceHandle(), 3,
              "allocSwTopoIdIfNeeded: deleting topoSm for topo {} with topoId {}", topoName,
              topoSm(topoName)->topoId());
    retireTopoSm(topoName);
  }
  // An empty queue yields the null id. The topology then stays without an id, and addTopology
  // returns without creating a machine.
  const SwTopoId id = freeSwTopoIdQueueDeq();
  if (id.isNull()) {
    ZYL_TRACE(topoTraceHandle(), 3, "allocSwTopoIdIfNeeded: all topoIds are allocated ");
    return;
  }
  ZYL_TRACE(topoTraceHandle(), 3, "allocSwTopoIdIfNeeded: assigning topoId {} to topo {}", id,
            topoName);
  // The nested run ends in addTopology, which finds the id already published, so it allocates
  // nothing more and creates the machine before this write returns.
  sysStatus()->swTopoIdIs(topoName, id);  // handleSwTopoId runs inside this write.
}

void TopoSmManager::handleTopoConfig(const Zyl::Name& topoName) {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " topoName={}", topoName);
  ZYL_INVARIANT(initialized());
  if (!hasInputs()) return;
  if (const auto config = brTopoConfig()->topoConfig(topoName)) {
    addTopology(config);
  } else if (topoSmHas(topoName)) {
    removeTopology(topoName);
  }
  doScheduleVerify(agentSm());
}

void TopoSmManager::addTopology(const Zyl::PtrConst<Bridging::Topology::TopoConfig>& config) {
  const Zyl::Name& name = config->name();
  if (isActive()) allocSwTopoIdIfNeeded(name);
  const SwTopoId id = sysStatus()->swTopoId(name);
  if (id.isNull()) {
    ZYL_TRACE(topoTraceHandle(), 3, "handleTopoConfig topoName does not have a SwTopoId yet");
    return;
  }
  // A machine is created for one id, so a changed id means a new machine. With a machine at 4 and
  // 7 published, topology 4 is reset and its machine deleted before one is made for 7; otherwise
  // the port states under 4 would stay behind.
  if (const auto machine = topoSm(name); machine && machine->topoId() != id) {
    ZYL_TRACE(topoTraceHandle(), 3,
              "handleTopoConfig deleting topoSm for topo {} with topoId {}"
              " to make room for topoId {}",
              name, machine->topoId(), id);
    retireTopoSm(name);
  }
  topoSmIs(config, id);
}

// Retiring the machine resets the id in the driver, and only then does the id enter the free
// queue, so its next owner inherits no port states. A standby stops after the retirement, since
// the queue and the published ids are the active's to change.
void TopoSmManager::removeTopology(const Zyl::Name& topoName) {
  const SwTopoId id = sysStatus()->swTopoId(topoName);
  ZYL_TRACE(topoTraceHandle(), 3, "handleTopoConfig deleting topoSm for topo {} with topoId {}",
            topoName, id);
  retireTopoSm(topoName);
  if (!isActive() || id.isNull()) return;
  freeSwTopoIdQueueEnq(id);
  sysStatus()->swTopoIdDel(topoName);
}

// The topology must have a machine, which callers check first. The local pointer keeps that
// machine alive past topoSmDel, so its id can still be compared in the loop.
void TopoSmManager::retireTopoSm(const Zyl::Name& topoName) {
  const auto retired = topoSm(topoName);
  retired->doPrepareToDie();
  topoSmDel(topoName);
  // A standby can learn of the id's next holder first, whose ports the reset has then blocked.
  for (const auto& [name, topology] : topoSmIterator()) {
    if (topology->topoId() != retired->topoId()) continue;
    for (const auto& [port, machine] : topology->topoPortSmIterator()) machine->handleState();
  }
}

// Handles a new, changed or removed mapping alike by reading the present configuration. A VLAN
// whose topology has no id yet is still recorded and gets the null id in the driver;
// handleSwTopoId calls again for it once the id is published.
void TopoSmManager::handleVidToTopoMap(Bridging::VlanId vlan) {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " vid={}", vlan);
  ZYL_INVARIANT(initialized());
  if (!hasInputs()) return;
  SwTopoId id = SwTopoId::null();
  if (const auto config = brTopoConfig()->vidToTopoMap(vlan)) {
    const Zyl::Name& name = config->name();
    id = sysStatus()->swTopoId(name);
    // A VLAN that moves has to leave its old topology's set, or a later id change there would
    // visit it again.
    if (vidToTopo(vlan) != name) forgetVlan(vlan);
    const auto set = vidSetOf(name);
    (set ? set : topoToVidSetIs(name))->vidIs(vlan, true);
    vidToTopoIs(vlan, name);
  } else {
    forgetVlan(vlan);
  }
  ZYL_TRACE(topoTraceHandle(), 3, "handleVidToTopoMap vid={} is mapped to topo={}", vlan, id);
  SAND_DMA_CALL(topoTraceHandle(), sandDmaVidToTopoIdSet(stpStateHandle, vlan.value(), id.value()));
  doScheduleVerify(agentSm());
}

// Removes the VLAN from both collections. The set may already be gone, since handleSwTopoId drops
// it when the topology loses its id.
void TopoSmManager::forgetVlan(Bridging::VlanId vlan) {
  if (!vidToTopoHas(vlan)) return;
  if (const auto set = topoToVidSet(vidToTopoDel(vlan))) set->vidDel(vlan);
}

/// A set goes with its topology's id while the VLANs stay mapped. It is gathered again when needed,
/// or they would keep an id that another topology may get. Null when there is none to gather.
Zyl::Ptr<VidSetForTopo> TopoSmManager::vidSetOf(const Zyl::String& topoName) {
  if (const auto set = topoToVidSet(topoName)) return set;
  for (const auto& [vlan, name] : vidToTopoIterator()) {
    if (name == topoName) topoToVidSetIs(topoName)->vidIs(vlan, true);
  }
  return topoToVidSet(topoName);
}

// When the id is gone only the set is dropped; vidToTopo keeps the names, from which vidSetOf can
// gather the set again. When there is an id, each VLAN in the set is written to the driver with it
// before the topology itself is handled.
void TopoSmManager::handleSwTopoId(const Zyl::String& topoName) {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " topoName={}", topoName);
  if (!hasInputs()) return;
  if (sysStatus()->swTopoId(topoName).isNull()) {
    const auto set = topoToVidSetDel(topoName);
    if (!set) return;
    for (const auto& [vlan, _] : set->vidIterator()) {
      ZYL_TRACE_ENTRY(topoTraceHandle(), 5, " vid={} still maps to topoName={}", vlan, topoName);
    }
    return;
  }
  if (const auto set = vidSetOf(topoName)) {
    for (const auto& [vlan, _] : set->vidIterator()) handleVidToTopoMap(vlan);
  } else {
    ZYL_TRACE_ENTRY(topoTraceHandle(), 5, " no vids map to {}", topoName);
  }
  handleTopoConfig(topoName);
}

void TopoSmManager::handlePortMapVersion() {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8);
  if (!initialized()) {
    ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " TopoSmManager is not ready.");
    return;
  }
  // While the map is invalid its entries may be half rebuilt, so machines keep the system ports
  // they have.
  if (!sysStatus() || !sysStatus()->portMapValid()) return;
  for (const auto& [name, topology] : topoSmIterator()) {
    for (const auto& [port, machine] : topology->topoPortSmIterator()) {
      ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " updating sysPortId for {}", port);
      machine->doUpdateSysPortId();
    }
    // Has to follow the loop above: releasing a former member's port asks handOver for the next
    // holder, which is recognised only once its own sysPortId is up to date.
    topology->updateUnconfiguredMembers();
  }
}

}  // namespace Hardware::Sand
