#pragma once

#include <algorithm>

#include "bridging/BridgingSm.gen.h"
#include "entities/Interface.gen.h"
#include "entities/SandLag.gen.h"
#include "entities/SandStatus.gen.h"

// What the files of the LAG manager share.
namespace Hardware::Sand {

/// From this many members on, present or configured, a LAG is a hardware LAG.
inline constexpr U16 hwLagThreshold = 2;

/// A port of the other switch of a multi-chassis LAG. These chips never carry it.
inline bool isPeer(Umbric::IntfId port) { return Umbric::PeerEthIntfId::isPeerEthIntfId(port); }

/// The member whose system port a software LAG sends to; empty when it has none but peers.
inline Umbric::IntfId firstLocalMember(const Interface::EthLagIntfStatus& status) {
  for (const auto& [port, _] : status.memberIterator()) {
    if (!isPeer(port)) return port;
  }
  return {};
}

/// The LAG library counts in 16 bits.
inline U16 maxLags(const Status& status) { return static_cast<U16>(status.maxLags()); }
inline U16 maxMembersPerLag(const Status& status) {
  return static_cast<U16>(status.maxMembersPerLag());
}

/// The indexes and ids below these are handed out, whatever more the limits promise.
inline U16 usableLagIndexes(const Status& status) {
  return std::min(maxLags(status), LagId::null().value());
}
inline U16 usableMemberIds(const Status& status) {
  return std::min<U16>(maxMembersPerLag(status), LagMemberId::null().value());
}

/// The kind that the LAG should have now.
SandLagType evaluateLagType(const BridgingSm& bridgingSm, Umbric::IntfId lag);

/// Deletes the LAG and adds it again when its kind has changed; true when it did. The LAG's
/// `EthLagIntfStatusSm` goes with it.
bool maybeChangeLagType(BridgingSm& bridgingSm, Umbric::IntfId lag);

}  // namespace Hardware::Sand
