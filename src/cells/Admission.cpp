/*
 * Decides whether a card may be configured and mapped, by checking its description, the chips it
 * reports and the system's limits against each other. hasSoundDescription stands alone as the gate
 * for pushing the ranges; canBeAdded builds on it through hasSoundChips and also wants a usable
 * creation time and the ranges already pushed. The checks are chained with &&, so the first
 * failure ends them, and checkInput traces which condition it was. They only read the card, so a
 * refusal leaves nothing to undo.
 */
#include "cells/Admission.h"

#include "cells/PortMap.h"
#include "cells/SlotRanges.h"
#include "entities/SandConfig.gen.h"
#include "entities/SandStatus.gen.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

// A null first FAP id means that the slot has no FAP range to give out.
bool fitsLinecardSlot(const Zyl::String8& card, const Cell::FruConfig& fru) {
  return checkInput(card, fru.fapConfigs() <= Constants::maxFapsPerCell(),
                    "fruConfig->fapConfigs() <= Constants::maxFapsPerCell()") &&
         checkInput(card, !SlotInfo::firstFapId(fru.slotId()).isNull(),
                    "firstFapId != FapId::null()");
}

bool fitsFabricSlot(const Zyl::String8& card, const Cell::FruConfig& fru) {
  return checkInput(card, fru.feConfigs() <= Constants::maxFe600sPerCell(),
                    "fruConfig->feConfigs() <= maxFe600sPerCell") &&
         checkInput(card, fru.slotId().value() <= Constants::maxFe600Cells(),
                    "fruConfig->slotId().id() <= Constants::maxFe600Cells()");
}

// Relies on the order of the FapType enumerators: a type outside the span from petraA to jericho
// is refused, so a new one has to fall inside it or widen it.
bool knowsEveryFapType(const Cell::CellStatus& status) {
  for (const auto& [_, fap] : status.fapStatusIterator()) {
    if (fap->fapType() < FapType::petraA || fap->fapType() > FapType::jericho) return false;
  }
  return true;
}

/// An add writes the id of each FAP, and the system port and core of each port that enters the map.
/// Ids outside the slot's ranges belong to another card, whose entries they would overwrite. Local
/// ports are on every FAP and are filed apart.
bool publishesItsOwnIds(const CellSm& cell) {
  const Zyl::String8 card = cell.name();
  const Fru::SlotId slotId = cell.slotId();
  for (const auto& [_, fap] : cell.status()->fapStatusIterator()) {
    if (!checkInput(card, holdsFapId(slotId, fap->systemFapId()),
                    "fapStatus->systemFapId() - firstSystemFapId() < numSystemFapIds()")) {
      return false;
    }
    for (const auto& [sppid, port] : fap->portStatusIterator()) {
      if (sppid.isLocal() || !entersPortMap(sppid, *port)) continue;
      if (!checkInput(card, holdsSystemPort(slotId, sppid),
                      "sppid - firstSystemPhyPortId() < numSystemPhyPortIds()") ||
          !checkInput(card, holdsCoreId(slotId, port->systemCoreId()),
                      "portStatus->systemCoreId() - firstSystemCoreId() < numSystemCoreIds()")) {
        return false;
      }
    }
  }
  return true;
}

// A card reporting both FAPs and fabric chips is refused, as mappedRecord can describe only one
// kind. The slot limits are inclusive: with 3 and 10, slots 3 and 10 pass while 2 and 11 do not.
bool hasSoundFaps(const CellSm& cell, const FruConfig& limits) {
  const Zyl::String8 card = cell.name();
  return checkInput(card, cell.status()->feStatuss() == 0, "cellStatus->feStatuss() == 0") &&
         checkInput(card, cell.slotId() >= limits.minLinecardSlotId(),
                    "slotId >= sysFruConfig()->minLinecardSlotId()") &&
         checkInput(card, cell.slotId() <= limits.maxLinecardSlotId(),
                    "slotId <= sysFruConfig()->maxLinecardSlotId()") &&
         checkInput(card, cell.hasFaps(), "fapConfig") &&
         checkInput(card, knowsEveryFapType(*cell.status()), "Invalid FapType") &&
         publishesItsOwnIds(cell);
}

// The flag alone is enough for a card without FAPs. With FAPs, the pushed range must also start
// where this slot's does, which rejects a config completed with another slot's range.
bool hasItsRanges(const CellSm& cell) {
  const auto config = cell.sandConfig();
  if (!config->complete()) return false;
  return !cell.hasFaps() || config->firstSystemFapId() == SlotInfo::firstFapId(cell.slotId());
}

}  // namespace

// Returns `holds` unchanged so that calls can be chained. Arguments are evaluated before the call,
// so a null check needs a call of its own ahead of any that dereferences the pointer.
bool checkInput(const Zyl::String8& subject, bool holds, std::string_view condition) {
  if (holds) return true;
  ZYL_TRACE(corvaneTraceHandle(), 0, "{} refused, failed check: {}", subject, condition);
  return false;
}

bool hasSoundDescription(const CellSm& cell) {
  const auto fru = cell.fruConfig();
  return checkInput(cell.name(), fru != nullptr, "cellFruConfig") &&
         checkInput(cell.name(), fru->slotId() == cell.slotId(), "fruConfig->slotId() == slotId") &&
         (fru->fapConfigs() == 0 || fitsLinecardSlot(cell.name(), *fru)) &&
         (fru->feConfigs() == 0 || fitsFabricSlot(cell.name(), *fru));
}

bool hasSoundChips(const CellSm& cell, const FruConfig& limits) {
  const auto status = cell.status();
  if (!checkInput(cell.name(), status != nullptr, "cellStatus")) return false;
  if (status->fapStatuss() > 0) return hasSoundFaps(cell, limits) && hasSoundDescription(cell);
  // The description comes first here because it establishes that fruConfig() is not null before
  // feConfigs() is read. A card that reports no chips at all passes on its description alone.
  return hasSoundDescription(cell) &&
         checkInput(cell.name(), status->feStatuss() == 0 || cell.fruConfig()->feConfigs() > 0,
                    "feConfig");
}

bool canBeAdded(const CellSm& cell, const FruConfig& limits) {
  // Has to stay first, since it rules out a null status for the checks after it.
  return hasSoundChips(cell, limits) &&
         checkInput(cell.name(), cell.status()->creationTime() != Zyl::endOfTime,
                    "cellStatus->creationTime() != Zyl::endOfTime") &&
         checkInput(cell.name(), hasItsRanges(cell), "sandConfig()->complete()");
}

}  // namespace Hardware::Sand
