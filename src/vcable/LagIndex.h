#pragma once

#include <map>
#include <optional>
#include <set>

#include "driver/SandDmaLags.gen.h"

namespace Hardware::Sand {

/// Finds a member's LAG device without a walk of the LAG table.
class LagIndex {
 public:
  /// The empty `lag` stands for one that has left the table.
  void update(const Zyl::String& lagDevName, const LagDevice& lag);

  /// The first LAG device that lists the member.
  std::optional<Zyl::String> lagOf(const Zyl::String& memberDevName) const;

 private:
  std::map<Zyl::String, LagDevice> lags_;
  std::set<std::pair<Zyl::String, Zyl::String>> memberAndLag_;
};

}  // namespace Hardware::Sand
