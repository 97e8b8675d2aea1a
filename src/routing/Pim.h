/*
 * Declares stream output for IpIntfStatusSm, which shows the machine's VLAN.
 */
#pragma once

#include <iosfwd>

#include "routing/Pim.gen.h"

namespace Hardware::Sand {

std::ostream& operator<<(std::ostream& stream, const IpIntfStatusSm& machine);

}  // namespace Hardware::Sand
