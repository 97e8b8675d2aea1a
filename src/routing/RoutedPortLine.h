#pragma once

#include <optional>
#include <string_view>

#include "entities/Bridging.gen.h"

namespace Hardware::Sand {

/// One line of the driver's list of routed ports, such as "12 : et3_1_1".
struct RoutedPortLine {
  struct Binding {
    Bridging::VlanId vlanId;
    Zyl::String portName;
  };

  /// The fields read, counted as scanf would for "%d : %2s%d_%d_%d".
  int matches = 0;
  /// Nothing for a line that is unparsable.
  std::optional<Binding> binding;
};

/// Follows scanf's grammar and counts, except that a number too large for an int makes the line
/// unparsable where scanf would wrap it into some other VLAN or port.
RoutedPortLine parseRoutedPortLine(std::string_view line);

}  // namespace Hardware::Sand
