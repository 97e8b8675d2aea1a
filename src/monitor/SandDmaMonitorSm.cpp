#include <cstdlib>
#include <optional>
#include <utility>

#include "agent/LogCatalogue.h"
#include "entities/Power.gen.h"
#include "monitor/Monitor.h"
#include "monitor/SandDmaMonitorSm.gen.h"

namespace Hardware::Sand {
namespace {

constexpr std::string_view cardPrefix = "Linecard";
constexpr double secondsPerHour = 3600.0;

Zyl::TraceHandle& handle() {
  static Zyl::TraceHandle facility("SandDmaMonitorSm");
  return facility;
}

Zyl::String8 cardName(Fru::SlotId slot) { return Zyl::format("{}{}", cardPrefix, slot); }

/// The slot that a request names. Text after the number is ignored.
std::optional<Fru::SlotId> slotOfRequest(const Zyl::String8& request) {
  if (!request.starts_with(cardPrefix)) return std::nullopt;
  const char* const digits = request.c_str() + cardPrefix.size();
  char* end = nullptr;
  const long long number = std::strtoll(digits, &end, 10);
  if (end == digits || !std::in_range<U32>(number)) return std::nullopt;
  return Fru::SlotId(static_cast<U32>(number));
}

}  // namespace

/// The engines are judged first, so that the request for a card that is still bad never lapses.
void DmaMonitorSm::handleInitialized() {
  ZYL_TRACE(handle(), 8, "DmaMonitorSm::handleInitialized");
  initializedIs(true);
  handleErrorStats();
  removeStaleRequests();
}

/// The requests of the fuse's other writers go too.
void DmaMonitorSm::removeStaleRequests() {
  for (const auto& [request, _] : powerFuse()->powerOffRequestedIterator()) {
    if (const auto slot = slotOfRequest(request); slot && slotToPoweroffHas(*slot)) continue;
    ZYL_TRACE(handle(), 5, "stale poweroff request for {} removed", request);
    powerFuse()->powerOffRequestedDel(request);
  }
}

bool DmaMonitorSm::shouldPoweroff(const Zyl::PtrConst<Yel::CpuFabricErrorStat>& stat) const {
  const auto config = cpuFabricConfig();
  if (!config || !stat || config->disableHealthMonitoring()) return false;
  return stat->sanityCheck() && stat->numErrors() >= config->numErrorsToPoweroff();
}

void DmaMonitorSm::ZylErrorStat::handleError() {
  if (const auto monitor = dmaMonitorSm(); monitor && stat()) monitor->evaluate(stat());
}

void DmaMonitorSm::handleErrorStats() {
  ZYL_TRACE(handle(), 8, "DmaMonitorSm::handleErrorStats");
  for (const auto& [_, watcher] : errorStatIterator()) watcher->handleError();
}

void DmaMonitorSm::evaluate(const Zyl::PtrConst<Yel::CpuFabricErrorStat>& stat) {
  if (!cpuFabricConfig()) return;
  const Zyl::Name& engine = stat->name();
  const bool bad = shouldPoweroff(stat);
  ZYL_TRACE(handle(), 8, "{} to poweroff: {}", engine, bad ? "yes" : "no");
  const bool moved = badEngineSlot(engine) != stat->slotId();
  if (!bad || moved) acquit(engine);
  if (bad) requestPoweroff(engine, stat->slotId());
}

void DmaMonitorSm::requestPoweroff(const Zyl::String8& engine, Fru::SlotId slot) {
  const auto config = cpuFabricConfig();
  badEngineSlotIs(engine, slot);
  slotToPoweroffIs(slot)->badEngineIs(engine, true);
  ZYL_TRACE(handle(), 5, "{} cause {} to be disabled", engine, cardName(slot));
  powerFuse()->powerOffRequestedIs(cardName(slot), "dma stuck");
  Zyl::log(SAND_POWER_OFF_AFTER_PERSISTENT_DMA_FAILURE, slot, config->numErrorsToPoweroff(),
           wholeNumber(config->errorsKeepingPeriod() / secondsPerHour));
}

/// Takes back the last verdict, on the slot that it was given for.
void DmaMonitorSm::acquit(const Zyl::String8& engine) {
  if (!badEngineSlotHas(engine)) return;
  const Fru::SlotId slot = badEngineSlotDel(engine);
  if (releaseEngine(engine, slot)) {
    ZYL_TRACE(handle(), 5, "{} not to disable {}", engine, cardName(slot));
  }
}

/// True when the engine was its card's last bad one, so that the request is withdrawn.
bool DmaMonitorSm::releaseEngine(const Zyl::String8& engine, Fru::SlotId slot) {
  const auto card = slotToPoweroff(slot);
  if (!card) return false;
  card->badEngineDel(engine);
  if (card->badEngineCount() > 0) return false;
  slotToPoweroffDel(slot);
  powerFuse()->powerOffRequestedDel(cardName(slot));
  return true;
}

/// Only a statistic that is gone matters here: one replaced in place was judged by its watcher.
void DmaMonitorSm::handleErrorStat(const Zyl::String8& name) {
  ZYL_TRACE(handle(), 8, "DmaMonitorSm::handleErrorStat {}", name);
  if (errorStatHas(name) || !badEngineSlotHas(name)) return;
  const Fru::SlotId slot = badEngineSlot(name);
  if (releaseEngine(name, slot)) {
    ZYL_TRACE(handle(), 5, "{} is gone, remove powerOff request for {}", name, cardName(slot));
  }
}

void DmaMonitorSm::releaseVanishedEngines() {
  for (const auto& [engine, _] : badEngineSlotIterator()) {
    if (!errorStatHas(engine)) handleErrorStat(engine);
  }
}

void DmaMonitorSm::handleDisableHealthMonitoring() {
  if (cpuFabricConfig() && cpuFabricConfig()->disableHealthMonitoring()) clearBadEngineStats();
  handleErrorStats();
}

/// A card that is out of the coprocessor set starts again with a clean count. Each `clear` has its
/// engine judged at once, which takes entries out from under both walks.
void DmaMonitorSm::clearBadEngineStats() {
  if (!sandStatus() || !cpuFabricStatus()) return;
  for (const auto& [slot, card] : slotToPoweroffIterator()) {
    if (sandStatus()->coprocessorSetHas(cardName(slot))) continue;
    for (const auto& [engine, _] : card->badEngineIterator()) {
      ZYL_TRACE(handle(), 5, "clear stats for {}", engine);
      if (const auto stat = cpuFabricStatus()->errorStat(engine)) stat->clear();
    }
  }
}

}  // namespace Hardware::Sand
