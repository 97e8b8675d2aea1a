// Which DMA devices are up, according to the driver or to the host's simulation.

#include "driver/Driver.h"
#include "sanddma/SandDmaSm.gen.h"
#include "types/Simulation.h"
#include "types/Traces.h"

namespace Hardware::Sand {

Zyl::String SandDmaSm::devUp() {
  ZYL_TRACE(corvaneTraceHandle(), 8, "devUp");
  if (!underSimulation()) return sandDmaListUpDevices();
  const Zyl::Ptr<SandDmaSm> self(this);  // The host may drop the agent while Python runs.
  return simulation_.devUp();
}

U64 SandDmaSm::devUpForSimulationPythonObj() const { return simulation_.address(); }

void SandDmaSm::devUpForSimulationPythonObjIs(U64 rawObj) {
  ZYL_TRACE(corvaneTraceHandle(), 8, "devUpForSimulationPythonObjIs rawObj={}", rawObj);
  const Zyl::Ptr<SandDmaSm> self(this);
  simulation_.addressIs(rawObj);
}

}  // namespace Hardware::Sand
