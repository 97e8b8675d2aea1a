// The driver's single values: the router MACs and the sFlow rates.

#include "driver/Driver.h"
#include "halcyr/Halcyr.h"
#include "sanddma/SandDmaSm.gen.h"
#include "types/Traces.h"

namespace Hardware::Sand {

// Without a configuration a default-constructed address is sent, so the driver does not simply
// keep the last one.
void SandDmaSm::zyl_handleConfig_virtualMac() {
  handleVirtualMac(config() ? config()->virtualMac() : Umbric::EthAddr());
}

void SandDmaSm::zyl_handleConfig_peerRouterMac() {
  handlePeerRouterMac(config() ? config()->peerRouterMac() : Umbric::EthAddr());
}

void SandDmaSm::handleVirtualMac(Umbric::EthAddr vmac) {
  HALCYR_TIMED("handleVirtualMac vmac={}", vmac.displayString());
  ZYL_TRACE(sandDmaTraceHandle(), 8, "handleVirtualMac vmac={}", vmac);
  SAND_DMA_CALL(sandDmaTraceHandle(), sandDmaVirtualMacSet(vmac));
}

void SandDmaSm::handlePeerRouterMac(Umbric::EthAddr rmac) {
  HALCYR_TIMED("handlePeerRouterMac rmac={}", rmac.displayString());
  ZYL_TRACE(sandDmaTraceHandle(), 8, "handlePeerRouterMac rmac={}", rmac);
  SAND_DMA_CALL(sandDmaTraceHandle(), sandDmaPeerRouterMacSet(rmac));
}

void SandDmaSm::handleSflowSampleRate() {
  // The rates come from one source and the enforce flag from the other, and each driver call
  // carries both.
  if (!config() || !sysCliConfig()) return;
  const bool enforce = sysCliConfig()->sandDmaEnforceSflowSamplingRate();
  // The software rate is the one that was requested, and the hardware rate is the one SandSflowSm
  // chose for that chip kind.
  const auto program = [enforce](const SandDmaConfig::SflowSampleRate& rate, FapType fapType) {
    SAND_DMA_CALL(
        sandDmaTraceHandle(),
        sandDmaSflowSampleRateSet(rate.swSampleRate(), rate.hwSampleRate(), enforce, fapType));
  };
  program(config()->sflowSampleRatePetra(), FapType::petraB);
  program(config()->sflowSampleRateArad(), FapType::arad);
}

// Turning enforcement on sends the rates again, because the flag travels with them. Turning it off
// uses a separate driver call and leaves the rates unsent. If config() is absent when it is turned
// on, handleSflowSampleRate sends nothing and reads the flag afresh on its next run.
void SandDmaSm::handleSandDmaEnforceSflowSamplingRate() {
  if (!sysCliConfig()) return;
  if (sysCliConfig()->sandDmaEnforceSflowSamplingRate()) {
    handleSflowSampleRate();
  } else {
    SAND_DMA_CALL(sandDmaTraceHandle(), sandDmaDisableSflowDrops(FapType::petraA));
    SAND_DMA_CALL(sandDmaTraceHandle(), sandDmaDisableSflowDrops(FapType::arad));
  }
}

}  // namespace Hardware::Sand
