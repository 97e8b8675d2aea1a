#pragma once

#include <algorithm>
#include <ranges>

#include "entities/SandStatus.gen.h"

// The system ids that belong to a slot. A slot that cannot hold a line card has none.
namespace Hardware::Sand {

/// `count` consecutive ids. One that its type does not allow raises when the walk reaches it.
template <class Id>
auto idRange(U32 first, U32 count) {
  return std::views::iota(first, first + count) |
         std::views::transform([](U32 number) { return Id(number); });
}

/// Whether `id` is one of `count` consecutive ids from `first`. An id below `first` wraps to one
/// above any count, so a single test does.
template <class Id>
bool isWithin(Id id, U32 first, U32 count) {
  return U32{id.value()} - first < count;
}

inline auto fapIdsOf(Fru::SlotId slotId) {
  const FapId first = SlotInfo::firstFapId(slotId);
  return idRange<FapId>(first.value(), first.isNull() ? 0 : Constants::maxFapsPerCell());
}

inline auto coreIdsOf(Fru::SlotId slotId) {
  return idRange<SystemCoreId>(SlotInfo::firstSystemCoreId(slotId).value(),
                               SlotInfo::numSystemCoreIds(slotId));
}

inline auto systemPortsOf(Fru::SlotId slotId) {
  return idRange<SystemPhyPortId>(SlotInfo::firstSystemPhyPortId(slotId).value(),
                                  SlotInfo::numSystemPhyPortIds(slotId));
}

inline bool holdsFapId(Fru::SlotId slotId, FapId id) {
  const FapId first = SlotInfo::firstFapId(slotId);
  return isWithin(id, first.value(), first.isNull() ? 0 : Constants::maxFapsPerCell());
}

inline bool holdsCoreId(Fru::SlotId slotId, SystemCoreId id) {
  return isWithin(id, SlotInfo::firstSystemCoreId(slotId).value(),
                  SlotInfo::numSystemCoreIds(slotId));
}

inline bool holdsSystemPort(Fru::SlotId slotId, SystemPhyPortId id) {
  return isWithin(id, SlotInfo::firstSystemPhyPortId(slotId).value(),
                  SlotInfo::numSystemPhyPortIds(slotId));
}

/// Some FAP of the slot is in the port map, and not just left behind by a removal.
inline bool holdsMappedFaps(const Status& status, Fru::SlotId slotId) {
  return std::ranges::any_of(fapIdsOf(slotId),
                             [&](FapId id) { return status.fapId(status.fapName(id)) == id; });
}

}  // namespace Hardware::Sand
