#include "entities/Yel.gen.h"
#include "zyl/Clock.h"

namespace Yel {

bool CpuFabricErrorStat::sanityCheck() const { return startTime() <= Zyl::now(); }

void CpuFabricErrorStat::clear() {
  numErrorsIs(0);
  startTimeIs(Zyl::now());
}

}  // namespace Yel
