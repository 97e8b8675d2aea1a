/*
 * Indexes LAG devices by routed VLAN; reindex brings one device's entry up to date, and VLAN 0
 * removes it.
 */
#include "driver/SandDmaLags.gen.h"

namespace Hardware::Sand {

std::vector<Zyl::String8> SandDmaLags::devicesRoutedOn(U32 vlanId) const {
  return devicesByVlan_.keys(vlanId);
}

void SandDmaLags::reindex(const Zyl::String8& lagDevName) {
  if (const U32 vlanId = lagDevice(lagDevName).routedVlanId().value()) {
    devicesByVlan_.put(lagDevName, vlanId);
  } else {
    devicesByVlan_.erase(lagDevName);
  }
}

}  // namespace Hardware::Sand
