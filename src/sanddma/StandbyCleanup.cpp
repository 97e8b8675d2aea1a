/*
 * Has the driver clean up the devices of linecards that have gone, and devices that no tracked
 * linecard accounts for. Each tracked card has a CellDevSm, which copies the device names from the
 * card's completed configuration into a record. The cleanup machine holds these records itself, so
 * the names are still at hand once the configuration has vanished. At start it goes through the
 * cards and then holds the driver's device list against the records.
 */
#include <sstream>

#include "driver/Driver.h"
#include "sanddma/StandbyCleanup.gen.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

bool isLinecard(const Zyl::Name& cellName) { return cellName.find("Linecard") != Zyl::Name::npos; }

}  // namespace

void SandDmaStandbyCleanupSm::handleInitialized() {
  ZYL_TRACE_ENTRY(sandDmaTraceHandle(), 8);
  // The cards come first: handleDevs takes a device that is in no record for a stray, so the
  // records must exist by then.
  handleCell();
  handleDevs();
  initializedIs(true);
}

void SandDmaStandbyCleanupSm::handleCell() {
  ZYL_TRACE_ENTRY(sandDmaTraceHandle(), 8);
  if (!sliceConfig()) return;
  for (const auto& [cellName, cell] : sliceConfig()->cellConfigIterator()) handleCell(cellName);
}

void SandDmaStandbyCleanupSm::handleCell(const Zyl::Name& cellName) {
  if (!sliceConfig()) return;
  const bool exists = sliceConfig()->cellConfigHas(cellName);
  ZYL_TRACE(sandDmaTraceHandle(), 8, "SandDmaStandbyCleanupSm::handleCell {} {}", cellName,
            exists ? "exists" : "gone");
  if (exists) {
    // Cells without "Linecard" in their name get no machine, so their removal later is ignored
    // too.
    if (isLinecard(cellName)) trackCard(cellName);
  } else if (cellDevSmHas(cellName)) {
    retireCard(cellName);
  }
}

/// A card whose configuration was replaced keeps its record: the driver still has those devices.
void SandDmaStandbyCleanupSm::trackCard(const Zyl::Name& cellName) {
  const auto record = cellDevIs(cellName);
  // The old machine goes first, so that the new one is built on the current fruConfig while
  // sharing the same record.
  cellDevSmDel(cellName);
  cellDevSmIs(cellName, sliceConfig()->cellConfig(cellName)->fruConfig(), record);
}

void SandDmaStandbyCleanupSm::retireCard(const Zyl::Name& cellName) {
  // The names are read through the card's machine, so machine and record are deleted only after
  // the loop.
  for (const auto& [devName, recorded] : cellDevSm(cellName)->cellDev()->devIterator()) {
    ZYL_TRACE(sandDmaTraceHandle(), 2, "SandDmaStandbyCleanupSm::handleCell remove {}", devName);
    SAND_DMA_CALL(sandDmaTraceHandle(), sandDmaDevcleanup(devName));
  }
  cellDevSmDel(cellName);
  cellDevDel(cellName);
}

bool SandDmaStandbyCleanupSm::devInCell(const Zyl::String8& devName) const {
  for (const auto& [cellName, record] : cellDevIterator()) {
    if (record->dev(devName)) return true;
  }
  return false;
}

void SandDmaStandbyCleanupSm::handleDevs() {
  ZYL_TRACE_ENTRY(sandDmaTraceHandle(), 8);
  // Without the list of cards every device would pass for a stray.
  if (!sliceConfig()) return;
  // The driver's list is split at whitespace; an empty list removes nothing.
  std::istringstream listing(sandDmaListDeviceParams());
  for (Zyl::String8 devName; listing >> devName;) {
    if (devInCell(devName)) continue;
    ZYL_TRACE(sandDmaTraceHandle(), 2, "SandDmaStandbyCleanupSm::handleDevs remove {}", devName);
    SAND_DMA_CALL(sandDmaTraceHandle(), sandDmaDevcleanup(devName));
  }
}

void CellDevSm::handleInitialized() {
  ZYL_TRACE_ENTRY(sandDmaTraceHandle(), 8);
  handleComplete();
  initializedIs(true);
}

void CellDevSm::handleComplete() {
  const auto fru = fruConfig();
  if (!fru) return;
  ZYL_TRACE(sandDmaTraceHandle(), 8, "CellDevSm::handleComplete complete: {}",
            fru->complete() ? 1 : 0);
  // A configuration that is still being filled in could yield a partial list, so nothing is
  // recorded before it is complete.
  if (!fru->complete()) return;
  // Names are added and not taken out, so a record that is carried over keeps its earlier ones.
  const auto recordAll = [this](auto chips) {
    for (const auto& [devName, chip] : chips) {
      ZYL_TRACE(sandDmaTraceHandle(), 2, "CellDevSm::handleComplete add {}", devName);
      cellDev()->devIs(devName, true);
    }
  };
  // Pandrels take precedence: a card with two Pandrels and four FAPs records just the two Pandrel
  // names.
  if (fru->pandrelConfigs() > 0) {
    recordAll(fru->pandrelConfigIterator());
  } else if (fru->fapConfigs() > 0) {
    recordAll(fru->fapConfigIterator());
  } else {
    ZYL_TRACE(sandDmaTraceHandle(), 0, "CellDevSm::handleComplete {} has no devices", cellName());
  }
}

}  // namespace Hardware::Sand
