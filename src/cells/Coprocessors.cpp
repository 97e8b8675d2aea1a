/*
 * Publishes the coprocessors of mapped cards to the accelerator, as entries in one aggregate
 * collection per kind, and records in a set per card which entries it owns. A state change climbs
 * from the coprocessor to its card and on to the agent, which examines the whole card again. The
 * card's entries are then retired, rebuilt or left alone. Retiring relies on the set, because the
 * card's own status may be gone by then.
 */
#include <algorithm>
#include <map>

#include "agent/AgentSm.gen.h"
#include "cells/Admission.h"
#include "cells/CellSm.gen.h"
#include "entities/SchanAccel.gen.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

using Kind = AggrCoprocessorStatusType;

// `config` is null when the FRU configuration has no entry of the status's name; `isSound` refuses
// such a pair.
struct Coprocessor {
  Zyl::PtrConst<Cell::CoprocessorConfig> config;
  Zyl::PtrConst<Cell::CoprocessorStatus> status;
};

/// The coprocessors of a card that count: its Pandrels or, if it has none, its Strells.
struct CardCoprocessors {
  Kind kind = Kind::pandrel;
  std::map<Zyl::Name, Coprocessor> byName;
};

CardCoprocessors coprocessorsOf(const Cell::CoprocessorStatusDir& dir, const Cell::FruConfig& fru) {
  CardCoprocessors card;
  for (const auto& [name, status] : dir.pandrelStatusIterator()) {
    card.byName[name] = {fru.pandrelConfig(name), status};
  }
  // A single Pandrel hides the Strells, so a card's set is of one kind.
  if (!card.byName.empty()) return card;
  card.kind = Kind::strell;
  for (const auto& [name, status] : dir.strellStatusIterator()) {
    card.byName[name] = {fru.strellConfig(name), status};
  }
  return card;
}

bool isReadyCoprocessor(const Zyl::PtrConst<Cell::CoprocessorStatus>& status) {
  return status && status->hwState() == Cell::HwState::ready;
}

// Dereferences the status unchecked, so callers must have one: `rebuildSet` runs only when all are
// ready, which a null status is not, and `doUpdateSchanAccelHam` tests it first.
bool isSound(const Status& system, const Zyl::Name& name, const Coprocessor& coprocessor) {
  if (!checkInput(name, coprocessor.config != nullptr, "copConfig") ||
      !checkInput(name, coprocessor.status->schanAccelHam() != nullptr, "ham")) {
    return false;
  }
  for (const auto& [_, fap] : coprocessor.config->fapConfigIterator()) {
    if (!checkInput(name, fap && !system.fapId(fap->name()).isNull(),
                    "sysStatus()->fapId( iter->name() ) != FapId()")) {
      return false;
    }
  }
  return true;
}

/// Raises the range exception for a FAP whose id has no bit in the mask.
SchanAccel::Fapmask fapmaskOf(const Status& system, const Cell::CoprocessorConfig& config) {
  SchanAccel::Fapmask mask;
  for (const auto& [_, fap] : config.fapConfigIterator()) {
    mask.fapIdIs(SchanAccel::FapId(system.fapId(fap->name()).value()), true);
  }
  return mask;
}

Zyl::Ptr<SchanAccel::CoprocessorStatus> aggregateOf(const AgentSm& agent, Kind kind) {
  ZYL_INVARIANT(kind != Kind::myre, "false && \"Myre coprocessor is not supported yet\"");
  ZYL_INVARIANT(kind == Kind::pandrel || kind == Kind::strell,
                "false && \"Unknown aggrCopStatusType\"");
  return kind == Kind::pandrel ? agent.pandrelStatus() : agent.strellStatus();
}

/// Deletes the card's set, and the entries of all its coprocessors but those that `stay`.
void retireSet(const AgentSm& agent, const Zyl::String8& cellName, const CardCoprocessors& stay) {
  const auto set = agent.sysStatus()->coprocessorSet(cellName);
  // The kind recorded in the set finds the collection that holds the entries. Without that
  // collection the set stays too, as the record of what is still to be deleted.
  const auto aggregate = set ? aggregateOf(agent, set->aggrCopStatusType()) : nullptr;
  if (!aggregate) return;
  for (const auto& [name, _] : set->coprocessorIterator()) {
    // A name protects an entry only within the same kind, since the kinds live in separate
    // collections. An entry that stays keeps its generation, which the rewrite carries on;
    // deleting it first would lose the count.
    if (set->aggrCopStatusType() == stay.kind && stay.byName.contains(name)) continue;
    ZYL_TRACE(corvaneTraceHandle(), 1, "Deleting coprocessor {} from Kivra", name);
    aggregate->coprocessorDel(name);
  }
  agent.sysStatus()->coprocessorSetDel(cellName);
}

void rebuildSet(AgentSm& agent, const Zyl::String8& cellName, Fru::SlotId slotId,
                const CardCoprocessors& card) {
  const auto aggregate = aggregateOf(agent, card.kind);
  if (!checkInput(cellName, aggregate != nullptr, "aggrCopStatus")) return;
  // The whole card is examined before anything is changed, so one unsound coprocessor leaves the
  // earlier set and its entries in place.
  for (const auto& [name, coprocessor] : card.byName) {
    if (!isSound(*agent.sysStatus(), name, coprocessor)) return;
  }

  retireSet(agent, cellName, card);
  const auto set = agent.sysStatus()->coprocessorSetIs(cellName);
  set->aggrCopStatusTypeIs(card.kind);
  for (const auto& [name, coprocessor] : card.byName) {
    agent.doUpdateSchanAccelHam(name, coprocessor.config, coprocessor.status, aggregate, slotId);
    set->coprocessorIs(name, true);
  }
}

}  // namespace

// Gives each slot its own block of ids. With 4 coprocessors per cell, distance 2 and configuration
// id 1 give 2 * 4 + 1 = 9. Blocks stay apart only while `copConfigId` is below the limit. `slotId`
// is here the distance from the first line-card slot, as `doUpdateSchanAccelHam` passes it.
U32 AgentSm::coprocessorId(Fru::SlotId slotId, U32 copConfigId) const {
  const U32 idsPerSlot = systemLimits() ? systemLimits()->maxCoprocessorsPerCell() : 0;
  return slotId.value() * idsPerSlot + copConfigId;
}

void AgentSm::doUpdateSchanAccelHam(const Zyl::String8& copName,
                                    const Zyl::PtrConst<Cell::CoprocessorConfig>& copConfig,
                                    const Zyl::PtrConst<Cell::CoprocessorStatus>& copStatus,
                                    const Zyl::Ptr<SchanAccel::CoprocessorStatus>& aggrCopStatus,
                                    Fru::SlotId slotId) {
  ZYL_TRACE(corvaneTraceHandle(), 1, "AgentSm::doUpdateSchanAccelHam {}", copName);
  if (!sysStatus() || !systemLimits() ||
      !checkInput(copName, aggrCopStatus != nullptr, "aggrCopStatus")) {
    return;
  }

  const SchanAccel::Coprocessor current = aggrCopStatus->coprocessor(copName);
  // Starts with the present id and generation but no FAPs and no ham. A null `copStatus` therefore
  // blanks the entry while its id survives.
  SchanAccel::Coprocessor entry(current.id(), {}, current.genId(), nullptr);
  if (copStatus) {
    if (!isSound(*sysStatus(), copName, {copConfig, copStatus})) return;
    // Slot 5 with a minimum of 3 gives distance 2. The slot must not lie below the minimum.
    const Fru::SlotId distance(slotId.value() - systemLimits()->minLinecardSlotId().value());
    entry.idIs(coprocessorId(distance, copConfig->id()));
    entry.fapmaskIs(fapmaskOf(*sysStatus(), *copConfig));
    entry.hamIs(copStatus->schanAccelHam());
  }
  // Both sides still carry the same generation here, so a difference lies in the id, the mask or
  // the ham. A new ham takes generation 3 to 4; an identical rewrite leaves it at 3.
  if (entry != current) entry.genIdInc(1);
  aggrCopStatus->coprocessorIs(copName, entry);
  ZYL_TRACE(corvaneTraceHandle(), 0, "{} {}", copName, entry);
}

void AgentSm::doUpdateCellSchanAccelHams(
    const Zyl::String8& cellName, const Zyl::PtrConst<Cell::CoprocessorStatusDir>& cellStatus,
    Fru::SlotId slotId) {
  ZYL_TRACE(corvaneTraceHandle(), 1, "AgentSm::doUpdateCellSchanAccelHams {}", cellName);
  // The ids follow the agent's copy of the limits, so a card's entries are kept, and retired, also
  // while the configuration is away.
  if (!sysStatus() || !systemLimits()) return;
  const auto config = sysSliceConfig() ? sysSliceConfig()->cellConfig(cellName) : nullptr;
  const bool mapped = sysStatus()->slotInfo(cellName).slotState() == SlotState::mapped;
  // Stays empty if the card is unmapped or lacks its status directory or configuration, which
  // leads to retirement below.
  CardCoprocessors card;
  if (cellStatus && config && config->fruConfig() && mapped) {
    card = coprocessorsOf(*cellStatus, *config->fruConfig());
  }

  const auto ready = [](const auto& entry) { return isReadyCoprocessor(entry.second.status); };
  // Must come before the readiness test, as `all_of` is true for an empty range. With one of two
  // Pandrels ready neither branch applies: the earlier entries stand until the other reports.
  if (card.byName.empty()) {
    retireSet(*this, cellName, card);
  } else if (std::ranges::all_of(card.byName, ready)) {
    rebuildSet(*this, cellName, slotId, card);
  } else {
    ZYL_TRACE(corvaneTraceHandle(), 1,
              "AgentSm::doUpdateCellSchanAccelHams Coprocessor hams are not all ready");
  }
}

/// For callers that must finish: a FAP out of the accelerator's reach still forwards traffic.
void AgentSm::tryUpdateSchanAccelHams(const CellSm& cell) {
  try {
    doUpdateCellSchanAccelHams(cell.name(), cell.copStatusDir(), cell.slotId());
  } catch (const Zyl::RangeException& refusal) {
    ZYL_TRACE(corvaneTraceHandle(), 0, "{} coprocessors left out: {}", cell.name(), refusal.what());
  }
}

/// Another accelerator collection knows none of the entries written so far, and a card examined
/// while there was none has nothing written at all: no card will change to make up for either.
void AgentSm::rewriteSchanAccelHams() {
  for (const auto& [_, cell] : cellSmIterator()) {
    // A machine still under construction is passed over; it does this update itself in
    // `handleInitialized`.
    if (cell->initialized()) tryUpdateSchanAccelHams(*cell);
  }
}

// The named Pandrel only decides whether to look; the agent then examines the whole card. Losing
// readiness changes nothing here. A range exception passes through to the caller, unlike in
// `tryUpdateSchanAccelHams`.
void CellSm::handlePandrelStatus(const Zyl::String8& pandrelName) {
  ZYL_INVARIANT(initialized());
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::handlePandrelStatus() {}", name(), pandrelName);
  if (agentSm() && copStatusDir() &&
      isReadyCoprocessor(copStatusDir()->pandrelStatus(pandrelName))) {
    agentSm()->doUpdateCellSchanAccelHams(name(), copStatusDir(), slotId());
  }
}

void CellSm::handleStrellStatus(const Zyl::String8& strellName) {
  ZYL_INVARIANT(initialized());
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::handleStrellStatus() {}", name(), strellName);
  if (agentSm() && copStatusDir() && isReadyCoprocessor(copStatusDir()->strellStatus(strellName))) {
    agentSm()->doUpdateCellSchanAccelHams(name(), copStatusDir(), slotId());
  }
}

void CellSm::ZylPandrelStatus::handlePandrelStatusState() {
  if (!cellSm()) return;
  ZYL_INVARIANT(cellSm()->initialized());
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::ZylCopStatus::handlePandrelStatusState() ",
            name());
  if (isReadyCoprocessor(coprocessor())) cellSm()->handlePandrelStatus(name());
}

void CellSm::ZylStrellStatus::handleStrellStatusState() {
  if (!cellSm()) return;
  ZYL_INVARIANT(cellSm()->initialized());
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::ZylCopStatus::handleStrellStatusState() ", name());
  if (isReadyCoprocessor(coprocessor())) cellSm()->handleStrellStatus(name());
}

}  // namespace Hardware::Sand
