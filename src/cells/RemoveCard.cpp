#include <algorithm>

#include "agent/AgentSm.gen.h"
#include "cells/CellSm.gen.h"
#include "cells/SlotRanges.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

SlotInfo emptiedRecord(SlotInfo record, SlotState slotState) {
  const double now = Zyl::now();
  record.numChipsIs(0);
  record.slotStateIs(slotState);
  record.firstSystemFapIdIs(FapId::null());
  record.numSystemFapIdsIs(0);
  record.firstSystemFeIdIs(FeId::null());
  record.numSystemFeIdsIs(0);
  record.genIdTimeIs(now);
  if (slotState == SlotState::removed) record.cardGenIdTimeIs(now);
  return record;
}

bool isHalfAdded(const SlotInfo& record) {
  return record.slotState() != SlotState::mapped && !record.firstSystemFapId().isNull();
}

void traceRemoval(const Zyl::String8& cellName, const SlotInfo& record, const Status& status) {
  const S64 first = SlotInfo::firstSystemPhyPortId(record.slotId()).value();
  const U32 count = SlotInfo::numSystemPhyPortIds(record.slotId());
  ZYL_TRACE(corvaneTraceHandle(), 1,
            "{} doRemoveCellFromSystemMappings() slotId={} firstSystemFapId={}"
            " firstSystemPhyPortId={} lastSystemPhyPortId={} numSystemPhyPortIds={}"
            " cardGenIdTime={} genIdTime={} Status::systemPhyPortIds={} portMapVersion number={}",
            cellName, record.slotId(), record.firstSystemFapId(), first, first + count - 1, count,
            record.cardGenIdTime(), record.genIdTime(), status.systemPhyPortIds(),
            status.portMapVersionNumber() + 1);
}

/// Whether a card of this run, or one that is configured, may claim the slot's ranges. A configured
/// card without its description may claim any slot.
bool isSlotClaimed(const AgentSm& agent, Fru::SlotId slotId) {
  if (agent.cellSmHas(slotId)) return true;
  for (const auto& [_, config] : agent.sysSliceConfig()->cellConfigIterator()) {
    if (!config->fruConfig() || config->fruConfig()->slotId() == slotId) return true;
  }
  return false;
}

}  // namespace

bool AgentSm::isCellInSystemMappings(const Zyl::String8& cellName) const {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  if (!sysStatus()) return false;
  const SlotInfo record = sysStatus()->slotInfo(cellName);
  return record.slotState() == SlotState::mapped || isHalfAdded(record);
}

void AgentSm::doRemoveCellFromSystemMappings(const Zyl::String8& cellName, SlotState slotState,
                                             bool notifyAgents) {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  if (!sysStatus()) return;
  const SlotInfo record = sysStatus()->slotInfo(cellName);
  if (!isCellInSystemMappings(cellName)) {
    // clang-format off
    ZYL_TRACE(corvaneTraceHandle(), 1,
        "{} not in system mappings, so don't have to remove. slotState={} firstSystemFapId={}",
        cellName, record.slotState(), record.firstSystemFapId());
    // clang-format on
    return;
  }

  if (notifyAgents) sysStatus()->portMapValidIs(false);
  for (const FapId fapId :
       idRange<FapId>(record.firstSystemFapId().value(), record.numSystemFapIds())) {
    unmapFap(fapId);
  }
  unmapPorts(record.slotId());
  traceRemoval(cellName, record, *sysStatus());
  sysStatus()->slotInfoIs(cellName, emptiedRecord(record, slotState));
  doUpdateCellSchanAccelHams(cellName, nullptr, record.slotId());
  invalidPortMapDel(record.slotId());
  forgetDepartedMacTableUpdater(cellName);
  if (notifyAgents) {
    publishPortMap();
  } else {
    ZYL_TRACE(corvaneTraceHandle(), 5, "invalidPortMaps: {}", invalidPortMapCount());
  }
}

/// The FAP's name, type, revision and cores stay until the slot's next card is added.
void AgentSm::unmapFap(FapId fapId) {
  const Zyl::String8 name = sysStatus()->fapName(fapId);
  if (name.empty()) return;
  if (sysStatus()->fapId(name) == fapId) sysStatus()->fapIdDel(name);
  sysStatus()->erpDel(fapId);
  sysStatus()->olpDel(fapId);
}

void AgentSm::unmapPorts(Fru::SlotId slotId) {
  if (SlotInfo::numSystemPhyPortIds(slotId) == 0) return;
  const SystemPhyPortId firstSppid = SlotInfo::firstSystemPhyPortId(slotId);
  ZYL_INVARIANT(firstSppid != SystemPhyPortId::null());
  ZYL_INVARIANT(!firstSppid.isLocal());
  const auto status = sysStatus();
  for (const SystemPhyPortId sppid : systemPortsOf(slotId)) {
    if (!status->intfName(sppid).empty()) deletePortMappingHelper(status, sppid);
  }
}

/// A card that leaves without being in the mappings may still hold a stale flag, which would keep
/// the whole map invalid for good, or entries that an interface change mapped. Gives whether the
/// slot held any of these; without `notifyAgents`, the caller declares the map valid again.
bool AgentSm::vacateSlot(Fru::SlotId slotId, bool notifyAgents) {
  const auto status = sysStatus();
  const auto isMappedPort = [&](SystemPhyPortId sppid) { return isPortInMap(sppid); };
  if (!invalidPortMapHas(slotId) && !holdsMappedFaps(*status, slotId) &&
      std::ranges::none_of(systemPortsOf(slotId), isMappedPort)) {
    return false;
  }

  status->portMapValidIs(false);
  for (const FapId fapId : fapIdsOf(slotId)) unmapFap(fapId);
  for (const SystemPhyPortId sppid : systemPortsOf(slotId)) {
    if (isPortInMap(sppid)) deletePortMappingHelper(status, sppid);
  }
  invalidPortMapDel(slotId);
  if (notifyAgents) publishPortMap();
  return true;
}

/// A card handed over before the start may change the map before the start takes stock of what the
/// earlier agent left.
void AgentSm::noteStartingPortMap() {
  if (sysStatus()) startingPortMapValid_ = sysStatus()->portMapValid();
}

/// A card that goes away before the host hands it over has no machine to take it out of the
/// mappings, so the departure of its configuration does. A card with a machine leaves through its
/// teardown, and one that leaves before the start is the start's to review.
void AgentSm::handleCellConfig(const Zyl::Name& cellName) {
  if (!initialized() || !sysStatus() || sysSliceConfig()->cellConfigHas(cellName)) return;
  for (const auto& [_, card] : cellSmIterator()) {
    if (card->name() == cellName) return;
  }
  const Fru::SlotId slotId = sysStatus()->slotInfo(cellName).slotId();
  doRemoveCellFromSystemMappings(cellName, SlotState::removed, /*notifyAgents=*/true);
  if (!isSlotClaimed(*this, slotId)) vacateSlot(slotId, /*notifyAgents=*/true);
  forgetDepartedMacTableUpdater(cellName);
}

/// Takes stock of the slots that an earlier agent recorded. If it stopped while the map was
/// invalid, any of them may be half written.
void AgentSm::reviewRecordedSlots() {
  const bool wasValid = startingPortMapValid_.value_or(sysStatus()->portMapValid());
  startingPortMapValid_.reset();
  bool removed = false;
  for (const auto& [name, record] : sysStatus()->slotInfoIterator()) {
    const bool configured = sysSliceConfig()->cellConfigHas(name);
    const Fru::SlotId slotId = record.slotId();
    if (configured && !isHalfAdded(record)) {
      if (wasValid) continue;
      // The map reads invalid for as long as a slot is stale, whoever wrote it since.
      sysStatus()->portMapValidIs(false);
      invalidPortMapIs(slotId, true);
      ZYL_TRACE(corvaneTraceHandle(), 0, "invalidPortMap set to true for {}", name);
      continue;
    }
    if (isCellInSystemMappings(name)) {
      sysStatus()->portMapValidIs(false);
      doRemoveCellFromSystemMappings(name, SlotState::removed, /*notifyAgents=*/false);
      removed = true;
    }
    // An interface change maps a card that is not ready, and its record then shows none of it.
    if (!configured && !isSlotClaimed(*this, slotId)) {
      removed = vacateSlot(slotId, /*notifyAgents=*/false) || removed;
    }
  }
  if (removed && wasValid) publishPortMap();
  // A card handed over before this reported ready then, and will not again: it reports now.
  if (wasValid) return;
  for (const auto& [slotId, cell] : cellSmIterator()) {
    if (invalidPortMap(slotId) && cell->isReady()) cell->handleCellHwState();
  }
}

}  // namespace Hardware::Sand
