#pragma once

#include "entities/Cell.gen.h"

namespace Hardware::Sand {

/// A port that the card reports enters the port map when it has VOQs and, for an Ethernet port, a
/// speed. Nothing is written for the others.
inline bool entersPortMap(SystemPhyPortId sppid, const Cell::SysPortStatus& port) {
  return sppid.hasVoqs() && (port.portType() != PortType::ethernet || port.speed() != 0);
}

}  // namespace Hardware::Sand
