#include <array>

#include "entities/Qos.gen.h"

namespace Qos {

void HwStatus::fillDefaultMaps() {
  // IEEE 802.1Q ranks COS 1, background traffic, below COS 0.
  constexpr std::array<U8, 8> classOfCos{1, 0, 2, 3, 4, 5, 6, 7};
  constexpr U8 dscpsPerCos = 8;
  for (U8 cos = 0; cos <= Cos::max().value(); ++cos) {
    defaultCosToTcIs(Cos(cos), TrafficClass(classOfCos[cos]));
  }
  for (U8 dscp = 0; dscp <= Dscp::max().value(); ++dscp) {
    defaultDscpToTcIs(Dscp(dscp), TrafficClass(classOfCos[dscp / dscpsPerCos]));
  }
}

}  // namespace Qos
