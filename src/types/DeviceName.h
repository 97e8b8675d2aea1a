#pragma once

#include "zyl/Basics.h"

namespace Hardware::Sand {

/// The device that carries a sub-interface: et3_1 for et3_1.100. Any other device is its own.
inline Zyl::String parentDevName(const Zyl::String& devName) {
  return devName.substr(0, devName.find('.'));
}

}  // namespace Hardware::Sand
