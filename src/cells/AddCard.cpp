/*
 * Hands a card the id ranges of its slot and later enters its reported chips and ports in the
 * system-wide maps. doPushSystemConfig comes first: it writes the ranges and then sets the
 * complete flag, without which canBeAdded refuses the card. doAddCellToSystemMappings then clears
 * what the slot held before, maps the ports, stores the slot's record and publishes the port map.
 * Live entries change only while portMapValid is false, so that readers do not take a half-built
 * map for a finished one.
 */
#include "agent/AgentSm.gen.h"
#include "cells/Admission.h"
#include "cells/CellSm.gen.h"
#include "cells/SlotRanges.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

// Everything here derives from the slot or from constants, so a replacement card in the same slot
// gets the same ids as the one before it.
void pushLinecardRanges(Cell::SandConfig& config, Fru::SlotId slotId) {
  config.firstSystemFapIdIs(SlotInfo::firstFapId(slotId));
  config.numSystemFapIdsIs(Constants::maxFapsPerCell());
  config.firstSystemPhyPortIdIs(SlotInfo::firstSystemPhyPortId(slotId));
  config.numSystemPhyPortIdsIs(SlotInfo::numSystemPhyPortIds(slotId));
  config.firstSystemCoreIdIs(SlotInfo::firstSystemCoreId(slotId));
  config.numSystemCoreIdsIs(SlotInfo::numSystemCoreIds(slotId));
}

/// Slots count from 1; slot 0 raises the range exception.
void pushFabricRange(Cell::SandConfig& config, Fru::SlotId slotId) {
  // Slots get consecutive blocks: if a cell could hold 2 chips, slot 1 would start at 0 and slot 3
  // at (3 - 1) * 2 = 4.
  config.firstSystemFeIdIs(FeId((S64{slotId.value()} - 1) * Constants::maxFe600sPerCell()));
  config.numSystemFeIdsIs(Constants::maxFe600sPerCell());
}

void describeLinecard(SlotInfo& record, const CellSm& cell) {
  const FapId firstFapId = cell.sandConfig()->firstSystemFapId();
  // canBeAdded has already compared these two through hasItsRanges, so a mismatch here means that
  // the ranges changed in between or that the check was bypassed.
  ZYL_INVARIANT(firstFapId == SlotInfo::firstFapId(cell.slotId()),
                "firstFapId == slotInfo.firstFapId( slotId )");
  record.slotTypeIs(SlotType::slotTypeLinecard);
  record.fapTypeIs(cell.firstFapType());
  record.numChipsIs(cell.status()->fapStatuss());
  record.firstSystemFapIdIs(firstFapId);
  record.numSystemFapIdsIs(cell.sandConfig()->numSystemFapIds());
}

void describeFabricCard(SlotInfo& record, const CellSm& cell) {
  record.slotTypeIs(SlotType::slotTypeFabriccard);
  // The first configured chip gives the type for the whole card. Dereferencing the iterator needs
  // at least one entry, which hasSoundChips ensures for a card that reports fabric chips.
  record.feTypeIs((*cell.fruConfig()->feConfigIterator()).second->feType());
  record.numChipsIs(cell.status()->feStatuss());
  record.firstSystemFeIdIs(cell.sandConfig()->firstSystemFeId());
  record.numSystemFeIdsIs(cell.sandConfig()->numSystemFeIds());
}

// Works on its own copy of the slot's earlier record. A cell that has reported no chips passes
// neither branch, so the type and range fields stay as they came in.
SlotInfo mappedRecord(SlotInfo record, const CellSm& cell) {
  record.slotIdIs(cell.slotId());
  record.slotStateIs(SlotState::mapped);
  if (cell.status()->fapStatuss() > 0) {
    describeLinecard(record, cell);
  } else if (cell.status()->feStatuss() > 0) {
    describeFabricCard(record, cell);
  }
  // These times let a later add tell whether the record still describes the same start of the
  // card.
  record.genIdTimeIs(cell.status()->creationTime());
  record.cardGenIdTimeIs(cell.status()->cardCreationTime());
  return record;
}

}  // namespace

void AgentSm::doPushSystemConfig(const Zyl::Ptr<CellSm>& cellSm) {
  if (!canHostCards() || !cellSm || !cellSm->fruConfig()) return;
  const auto fru = cellSm->fruConfig();
  const auto config = cellSm->sandConfig();
  ZYL_TRACE(corvaneTraceHandle(), 1, "Corvane::doPushSystemConfig() for {}", fru->prettyName());
  // Checked before the first write, so a refused card's config is left as it was.
  if (!hasSoundDescription(*cellSm)) return;

  if (fru->fapConfigs() > 0) {
    ZYL_INVARIANT(sysFruConfig()->maxGSysportsInSystem() > 0);
    pushLinecardRanges(*config, fru->slotId());
  }
  if (fru->feConfigs() > 0) {
    pushFabricRange(*config, fru->slotId());
    // Once configured, a card is asked to reset by the fabric monitor alone, in its turn.
    if (!config->complete()) config->fabricResetGenIdIs(sysStatus()->fabricResetGenId());
  }
  // Last, because the card's own agent starts on this flag.
  config->completeIs(true);
  // Comes after the flag, since an add is turned down until the config is complete.
  cellSm->retryIfHeldBack();
}

void AgentSm::doAddCellToSystemMappings(const Zyl::Ptr<CellSm>& cellSm) {
  if (!canHostCards() || !cellSm || !canBeAdded(*cellSm, *systemLimits())) return;
  const Zyl::String8 name = cellSm->name();
  // Taken before anything is cleared; it decides whether the old entries are live and is the base
  // of the new record.
  const SlotInfo record = sysStatus()->slotInfo(name);
  const double creationTime = cellSm->status()->creationTime();
  // clang-format off
  ZYL_TRACE(corvaneTraceHandle(), 1,
      "{} AgentSm::doAddCellToSystemMappings. SlotInfo Time: {} Card time: {} Cell Status Time: {} Card time: {}",
      name, record.genIdTime(), record.cardGenIdTime(), creationTime, cellSm->status()->cardCreationTime());
  // clang-format on

  const bool mapped = record.slotState() == SlotState::mapped;
  // A record at least as new as the cell status means that this start of the card is already
  // mapped. With a recorded time of 100, a creation time of 100 ends here, while 120 means that
  // the card came up again and is mapped afresh. A slot marked in invalidPortMap is mapped again
  // whatever its times say.
  if (mapped && record.genIdTime() >= creationTime && !invalidPortMap(cellSm->slotId())) {
    ZYL_TRACE(corvaneTraceHandle(), 1, "{} already in system mappings, so not adding again", name);
    cellSm->recallMappedEtherPorts(*sysStatus());
    if (!cellSm->isMappedAsReported(*sysStatus())) {
      ZYL_TRACE(corvaneTraceHandle(), 1, "{} reports its ports otherwise, so mapping them again",
                name);
      cellSm->handleInterfacesChangedGenId();
    }
    return;
  }

  // A slot marked invalid and a map marked valid must not occur together.
  ZYL_INVARIANT(invalidPortMapCount() == 0 || !sysStatus()->portMapValid(),
                "!systemStatus->portMapValid()");
  // What a removal left is of no use to any reader, but a mapped card's entries are live, and so
  // are those that an interface change has mapped since the removal.
  if (mapped || holdsMappedFaps(*sysStatus(), record.slotId())) sysStatus()->portMapValidIs(false);
  clearChipIdentities(name, record.slotId());
  // If only leftovers were cleared, the map could stay valid until now, but the entries written
  // next are live ones.
  sysStatus()->portMapValidIs(false);
  doCleanupStalePortMappings(cellSm);
  addAllPortsMappingHelper(cellSm);
  sysStatus()->slotInfoIs(name, mappedRecord(record, *cellSm));
  tryUpdateSchanAccelHams(*cellSm);
  // The mark has to go before publishing, because the invariant above allows a valid map only when
  // no slot is marked.
  invalidPortMapDel(cellSm->slotId());
  traceAddedCard(*cellSm);
  publishPortMap();
}

// Removes what the slot's previous card published about its cores and FAPs. Core entries go over
// the slot's full range, FAP entries only as far as types are recorded.
void AgentSm::clearChipIdentities(const Zyl::String8& cellName, Fru::SlotId slotId) {
  const auto status = sysStatus();
  ZYL_TRACE(corvaneTraceHandle(), 1,
            "Clearing out Sand::Status collections for slot {} firstFapId: {}", cellName,
            SlotInfo::firstFapId(slotId));
  for (const SystemCoreId coreId : coreIdsOf(slotId)) status->coreIdToFapIdDel(coreId);
  for (const FapId fapId : fapIdsOf(slotId)) {
    ZYL_TRACE(corvaneTraceHandle(), 2, "    Clearing collections for fapId: {}", fapId);
    // A missing type ends the walk, so recorded FAPs are expected to fill the slot's ids from the
    // first one on without gaps.
    if (status->fapType(fapId) == FapType::unknown) break;
    // Both find their entries through the name and the type, so they go first.
    unmapFap(fapId);
    doUpdateFapInFapmaskIdSet(fapId, false);
    status->fapNumCoresDel(fapId);
    status->fapRevisionDel(fapId);
    status->fapTypeDel(fapId);
    status->fapNameDel(fapId);
  }
}

void AgentSm::traceAddedCard(const CellSm& cell) const {
  ZYL_TRACE(corvaneTraceHandle(), 1,
            "{} doAddCellToSystemMappings() slotId={} firstSystemFapId={} firstSystemPhyPortId={}"
            " cardGenIdTime={} genIdTime={} Status::systemPhyPortIds={} portMapVersion number={}",
            cell.name(), cell.slotId(), cell.sandConfig()->firstSystemFapId(),
            cell.sandConfig()->firstSystemPhyPortId(), cell.status()->cardCreationTime(),
            cell.status()->creationTime(), sysStatus()->systemPhyPortIds(),
            sysStatus()->portMapVersionNumber());
}

}  // namespace Hardware::Sand
