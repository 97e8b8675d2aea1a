#pragma once

#include "entities/Cell.gen.h"
#include "entities/Interface.gen.h"

namespace Hardware::Sand {

/// A port that the card reports enters the port map when it has VOQs and, for an Ethernet port, a
/// speed. Nothing is written for the others.
inline bool entersPortMap(SystemPhyPortId sppid, const Cell::SysPortStatus& port) {
  return sppid.hasVoqs() && (port.portType() != PortType::ethernet || port.speed() != 0);
}

inline Interface::EthSpeed ethSpeedOf(U32 kbps) {
  using enum Interface::EthSpeed;
  // clang-format off
  switch (kbps) {
    case 100'000: return speed100Mbps;
    case 1'000'000: return speed1Gbps;
    case 10'000'000: return speed10Gbps;
    case 40'000'000: return speed40Gbps;
    case 100'000'000: return speed100Gbps;
    default: return unknown;
  }
  // clang-format on
}

}  // namespace Hardware::Sand
