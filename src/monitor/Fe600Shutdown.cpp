#include <cctype>

#include "monitor/Monitor.h"
#include "monitor/SandMonitorSm.gen.h"

namespace Hardware::Sand {
namespace {

using enum Fe600ShutdownState;

/// A chip's name contains its card's. A digit after it makes it another card's: Fabric10/0 is not
/// on Fabric1.
bool isOnCard(const Zyl::String8& chipName, const Zyl::String8& cardName) {
  if (cardName.empty()) return false;
  for (auto at = chipName.find(cardName); at != chipName.npos;
       at = chipName.find(cardName, at + 1)) {
    if (!std::isdigit(static_cast<unsigned char>(chipName[at + cardName.size()]))) return true;
  }
  return false;
}

}  // namespace

void SandMonitorSm::handleCliFe600Shutdown(const Zyl::String8& fe600Name) {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::handleCliFe600Shutdown() {} {}", fe600Name,
            monitoringState());
  const double now = Zyl::now();
  if (config()->cliShutdownFe600Has(fe600Name)) {
    status()->shutdownFe600Is(fe600Name, fe600ShutdownConfigured);
    record(now, Zyl::format("{} withdrawn from fabric", fe600Name));
  } else {
    status()->shutdownFe600Del(fe600Name);
    record(now, Zyl::format("{} restored to fabric", fe600Name));
  }
  causeLastOccurredIs(now);
}

/// Catches up with the configuration, and leaves alone what was shut down for other reasons.
void SandMonitorSm::handleCliFe600Shutdown() {
  ZYL_TRACE(sandMonitorTraceHandle(), 7, "SandMonitorSm::handleCliFe600Shutdown() {}",
            monitoringState());
  for (const auto& [name, state] : status()->shutdownFe600Iterator()) {
    if (state == fe600ShutdownConfigured && !config()->cliShutdownFe600Has(name)) {
      status()->shutdownFe600Del(name);
    }
  }
  for (const auto& [name, _] : config()->cliShutdownFe600Iterator()) {
    if (!status()->shutdownFe600Has(name)) status()->shutdownFe600Is(name, fe600ShutdownConfigured);
  }
}

/// The next card in the slot brings other chips; only the configured shutdowns apply to them too.
void SandMonitorSm::forgetOperationalShutdowns(const Zyl::String8& cellName) {
  for (const auto& [name, state] : status()->shutdownFe600Iterator()) {
    if (state == fe600ShutdownConfigured || !isOnCard(name, cellName)) continue;
    if (state == fe600ShutdownOperational) {
      ZYL_TRACE(sandMonitorTraceHandle(), 2,
                "Removing {} from list of operationally shutdown fe600s", name);
      status()->shutdownFe600Del(name);
    } else {
      ZYL_TRACE(sandMonitorTraceHandle(), 0, "Skipping {} in shutdown state {}", name, state);
    }
  }
}

}  // namespace Hardware::Sand
