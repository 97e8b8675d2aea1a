#include "driver/Driver.h"
#include "types/DeviceName.h"
#include "types/SandDma.gen.h"
#include "types/Traces.h"
#include "zyl/Exception.h"

namespace Hardware::Sand {

std::vector<U32> SandDmaConfig::vlansRoutedOver(const Zyl::String& devName) const {
  return vlansByParent_.keys(devName);
}

void SandDmaConfig::reindex(U32 vlanId) {
  if (routedPortHas(vlanId)) {
    vlansByParent_.put(vlanId, parentDevName(routedPort(vlanId).devName()));
  } else {
    vlansByParent_.erase(vlanId);
  }
}

Zyl::Ptr<SandDmaLags> SandDmaStatus::getSandDmaLags() {
  ZYL_TRACE(sandDmaTraceHandle(), 8,
            "Hardware::Sand::SandDmaLags::Ptr Hardware::Sand::SandDmaStatus::getSandDmaLags()");
  if (!sandDmaLags()) sandDmaLagsIs(sandDmaListLags());
  // Every caller uses the table at once. The attribute stays empty, so the next call asks again.
  if (!sandDmaLags()) throw Zyl::InternalException("sandDmaLags(): the driver gave no LAG table");
  return sandDmaLags();
}

}  // namespace Hardware::Sand
