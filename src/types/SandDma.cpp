#include "driver/Driver.h"
#include "types/SandDma.gen.h"
#include "types/Traces.h"
#include "zyl/Exception.h"

namespace Hardware::Sand {

Zyl::Ptr<SandDmaLags> SandDmaStatus::getSandDmaLags() {
  ZYL_TRACE(sandDmaTraceHandle(), 8,
            "Hardware::Sand::SandDmaLags::Ptr Hardware::Sand::SandDmaStatus::getSandDmaLags()");
  if (!sandDmaLags()) sandDmaLagsIs(sandDmaListLags());
  // Every caller uses the table at once. The attribute stays empty, so the next call asks again.
  if (!sandDmaLags()) throw Zyl::InternalException("sandDmaLags(): the driver gave no LAG table");
  return sandDmaLags();
}

}  // namespace Hardware::Sand
