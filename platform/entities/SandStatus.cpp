#include "entities/SandConfig.gen.h"
#include "entities/SandStatus.gen.h"
#include "zyl/Singleton.h"
#include "zyl/Trace.h"

namespace Hardware::Sand {
namespace {

template <typename Id>
struct IdRange {
  Id first = Id::null();
  U32 count = 0;
};

Zyl::PtrConst<FruConfig> limits() { return Zyl::singleton<SystemLimits>()->sysFruConfig(); }

// The line-card slots take `count` ids each, one after the other from `base`. Any other slot, and a
// slot whose ids would not all be valid, gets the empty range.
template <typename Id>
IdRange<Id> rangeOf(Fru::SlotId slot, U32 base, U32 count) {
  const auto system = limits();
  if (!system || count == 0 || slot.value() == 0) return {};
  if (slot < system->minLinecardSlotId() || slot > system->maxLinecardSlotId()) return {};
  const U64 first = base + U64{count} * (slot.value() - system->minLinecardSlotId().value());
  if (first + count > Id::null().value()) return {};
  return {Id(static_cast<U16>(first)), count};
}

IdRange<SystemCoreId> coresOf(Fru::SlotId slot) {
  return rangeOf<SystemCoreId>(slot, 0, Constants::maxFapsPerCell() * Constants::maxCoresPerFap());
}

IdRange<SystemPhyPortId> portsOf(Fru::SlotId slot) {
  const auto system = limits();
  return rangeOf<SystemPhyPortId>(slot, Constants::maxLocalSysPorts(),
                                  system ? system->maxGSysportsPerSlot() : 0);
}

}  // namespace

FapId SlotInfo::firstFapId(Fru::SlotId slotId) {
  return rangeOf<FapId>(slotId, 0, Constants::maxFapsPerCell()).first;
}

SystemCoreId SlotInfo::firstSystemCoreId(Fru::SlotId slotId) { return coresOf(slotId).first; }

U16 SlotInfo::numSystemCoreIds(Fru::SlotId slotId) {
  return static_cast<U16>(coresOf(slotId).count);
}

SystemPhyPortId SlotInfo::firstSystemPhyPortId(Fru::SlotId slotId) { return portsOf(slotId).first; }

U32 SlotInfo::numSystemPhyPortIds(Fru::SlotId slotId) { return portsOf(slotId).count; }

FapType Status::slotFapType(const Zyl::String8& cardName) const {
  return slotInfo(cardName).fapType();
}

void PandrelStats::doMapPetraStatsBuf(const Zyl::String8& fapName, bool remap, bool clear) {
  static Zyl::TraceHandle facility("PandrelStats");
  ZYL_TRACE(facility, 1, "doMapPetraStatsBuf {} remap={} clear={}", fapName, remap, clear);
}

}  // namespace Hardware::Sand
