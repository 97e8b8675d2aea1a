#pragma once

#include <set>

#include "entities/IntfVlanId.gen.h"

namespace Hardware::Sand {

/// Corrects, directly in the driver, every routed port that it lists and the table contradicts.
/// The desired state cannot do this: it has no entry for what only an earlier agent asked for.
/// Gives the VLANs that it leaves bound.
std::set<U32> repairRoutedPorts(const IntfVlanId::Table& table);

}  // namespace Hardware::Sand
