/*
 * Holds the DMA-ready stage of a switchover until the devices of the configured cards are up, then
 * marks it complete. A stage notification leads to handleSwitchoverStage, which collects the
 * expected names from the card configuration and strikes off those that SandDmaSm::devUp lists.
 * The wait runs inside the handler and is bounded by a number of reads, so missing devices delay
 * the switchover but do not stop it.
 */
#include <ranges>
#include <set>

#include "entities/Cell.gen.h"
#include "sanddma/SandDmaSm.gen.h"
#include "switchover/DmaReady.gen.h"
#include "switchover/Stages.h"

/// Every line of a pass is traced under the name of the handler that runs it.
#define PASS_TRACE(level, ...)                                                                     \
  SSO_TRACE_AS("void Hardware::Sand::CorvaneSwitchoverDmaReadySm::handleSwitchoverStage()", level, \
               __VA_ARGS__)

namespace Hardware::Sand {
namespace {

using Devices = std::set<Zyl::String8>;

/// A Petra card reaches the CPU through its Pandrels; on later cards each FAP does so itself.
void addDevices(Devices& devices, const Zyl::Name& kind, const Cell::FruConfig& card) {
  PASS_TRACE(3, " examining copStatus={}", card.name());
  if (kind == "petra") {
    for (const auto& [name, _] : card.pandrelConfigIterator()) {
      PASS_TRACE(3, " examining pandrelConfig='{}", name);
      devices.insert(name);
    }
  } else if (kind == "fap") {
    for (const auto& [name, _] : card.fapConfigIterator()) {
      PASS_TRACE(3, " examining fapConfig='{}", name);
      devices.insert(name);
    }
  } else {
    PASS_TRACE(0, " skipping {} in the unknown directory {}", card.name(), kind);
  }
}

// The tree has one directory per kind with the cards beneath it; entries of other types are
// skipped. As the result is a set, a name found twice is awaited once.
Devices expectedDevices(const Zyl::PtrConst<Zyl::Dir>& fruConfig) {
  PASS_TRACE(3, " fruConfig={}", fruConfig);
  Devices devices;
  for (const auto& [kind, entry] : fruConfig->entityPtrIterator()) {
    const auto cards = Zyl::dynamicCast<const Zyl::Dir>(entry);
    if (!cards) continue;
    PASS_TRACE(3, " fapStatusDir={}", cards);
    for (const auto& [_, entity] : cards->entityPtrIterator()) {
      const auto card = Zyl::dynamicCast<const Cell::FruConfig>(entity);
      if (card) addDevices(devices, kind, *card);
    }
  }
  return devices;
}

void traceNames(const Devices& devices) {
  for (const Zyl::String8& name : devices) PASS_TRACE(1, " devname='{}'", name);
}

/// A read that fails lists nothing: the switchover must go on.
Zyl::String readDevUp(SandDmaSm& dma) {
  try {
    return dma.devUp();
  } catch (const std::exception& failure) {
    PASS_TRACE(0, " devUp failed: {}", failure.what());
    return {};
  }
}

void strikeOff(Devices& awaited, std::string_view listing) {
  for (const auto token : std::views::split(listing, ' ')) {
    const Zyl::String8 device(token.begin(), token.end());
    // Two spaces in a row, or one at either end, produce an empty token.
    if (device.empty()) continue;
    PASS_TRACE(2, " upDev='{}'", device);
    // This also meets devices struck off in an earlier read, since the listing may name them
    // again.
    if (awaited.erase(device) == 0) {
      PASS_TRACE(2, " did not find {}", device);
      continue;
    }
    PASS_TRACE(2, " found {}", device);
    if (awaited.empty()) return;
  }
}

// The set shrinks from read to read, so a device has to be listed once, not in every read. If a
// and b are expected, and the first read lists a and the second b, the wait ends after two reads.
void awaitDevices(SandDmaSm& dma, Devices awaited) {
  PASS_TRACE(1, " expecting {} devs:", awaited.size());
  traceNames(awaited);
  U32 reads = 0;
  // One read takes place even when no device is expected. The limit counts reads, not time.
  do {
    const Zyl::String listing = readDevUp(dma);
    PASS_TRACE(1, " ({}) devUp={}", reads, listing);
    strikeOff(awaited, listing);
    ++reads;
  } while (!awaited.empty() && reads < CorvaneSwitchoverDmaReadySm::dmaReadyDevUpMaxReadAttempts());
  PASS_TRACE(1, " after reading devUp ({} times), there are {} devs left that aren't up", reads,
             awaited.size());
  traceNames(awaited);
}

}  // namespace

void CorvaneSwitchoverDmaReadySm::handleInitialized() {
  SSO_TRACE_ENTRY();
  // Without a configuration the event stays unset, and handleSwitchoverStage returns early.
  if (const auto config = switchoverAgentConfig()) {
    dmaSwitchoverEventConfigIs(stageEvent(*config, dmaReadySwitchoverStageName()));
  }
  handleSwitchoverStage();
}

void CorvaneSwitchoverDmaReadySm::handleSwitchoverStage(const Zyl::String8& stage) {
  SSO_TRACE_ENTRY(" stageName={}", stage);
  handleSwitchoverStage();
}

void CorvaneSwitchoverDmaReadySm::handleSwitchoverStage() {
  const auto status = redundancyStatus();
  const auto event = dmaSwitchoverEventConfig();
  if (!status || !event || !fruConfig() || !sandDmaSm()) return;
  SSO_TRACE_ENTRY(" protocol={} mode={}", status->protocol(), status->mode());
  if (!isSwitchingOver(*status) || !status->switchoverStage(dmaReadySwitchoverStageName())) return;
  // A repeated notification for the same switchover must not start the wait again.
  if (event->complete(switchoverInst())) return;

  SSO_TIMED("Processing DmaReady switchover event");
  awaitDevices(*sandDmaSm(), expectedDevices(fruConfig()));
  // Reached with devices still missing too, once the reads are used up.
  event->completeIs(switchoverInst(), true);
}

}  // namespace Hardware::Sand
