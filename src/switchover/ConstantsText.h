#pragma once

#include "zyl/Text.h"

namespace Hardware::Sand {
class CorvaneSsoConstants;
}

/// The type only carries constants, so its values print as nothing.
template <>
inline Zyl::String Zyl::valueToStrep(const Hardware::Sand::CorvaneSsoConstants&) {
  return {};
}
