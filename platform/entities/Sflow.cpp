#include "entities/Sflow.gen.h"

namespace Sflow {

void HwIntfOperStatus::announce() {
  if (const auto holder = Zyl::dynamicCast<HwStatus>(parent())) {
    holder->announceIntfOperStatus(name());
  }
}

void HwStatus::announceIntfOperStatus(const Zyl::Name& intfName) { intfOperStatusNotify(intfName); }

}  // namespace Sflow
