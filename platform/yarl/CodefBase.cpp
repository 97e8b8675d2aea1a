#include "yarl/Yarl.gen.h"

namespace Yarl {

void CodefBase::handleClock() {
  const double start = Zyl::now();
  dispatchCountInc(1);
  updatesProcessedInc(processBacklog(start));
  timeUsedInc(Zyl::now() - start);
  if (backlogSize() == 0) return;
  yieldBeforeFinishingCountInc(1);
  zylClock().timeMinIs(0.0);
}

}  // namespace Yarl
