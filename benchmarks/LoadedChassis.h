#pragma once

#include <vector>

#include "chassis/Chassis.gen.h"
#include "umbric/IntfId.h"

namespace Bench {

struct Size {
  U32 linecards;
  U32 lags;
  U32 routedPorts;
  U32 vlans;
};

inline constexpr Size small{.linecards = 1, .lags = 76, .routedPorts = 26, .vlans = 380};
inline constexpr Size full{.linecards = 10, .lags = 768, .routedPorts = 264, .vlans = 3800};

/// A chassis with all its inputs filled, a fresh driver, and no agent yet. Line cards have 6 FAPs
/// of 30 ports, there are 6 fabric cards, and 64 topologies forward on every port and LAG.
class LoadedChassis {
 public:
  explicit LoadedChassis(Size size);

  /// Starts the agent and runs its loop until the driver is programmed.
  void start() const;
  bool isProgrammed() const;

  Zyl::Ptr<Host::Chassis> chassis() const { return chassis_; }
  Zyl::Ptr<Host::Card> lastLinecard() const { return lastLinecard_; }
  Umbric::IntfId lag(U32 index) const;
  /// A LAG's two members lie far apart, on different cards where there are several.
  Umbric::IntfId member(U32 lag, U32 which) const { return ports_[lag + which * size_.lags]; }
  Umbric::IntfId routedPort(U32 index) const { return ports_[2 * size_.lags + index]; }

 private:
  void insertCards();
  void addLags();
  void addRoutedPorts();
  void addTopologies();

  Size size_;
  Zyl::Ptr<Host::Chassis> chassis_;
  Zyl::Ptr<Host::Card> lastLinecard_;
  std::vector<Umbric::IntfId> ports_;
};

}  // namespace Bench
