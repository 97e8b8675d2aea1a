#pragma once

#include <map>
#include <set>

#include "entities/Bridging.gen.h"
#include "umbric/IntfId.h"

namespace Hardware::Sand {

/// Which VLAN each interface is on, and the reverse. A VLAN has several holders while it passes
/// from one interface to another.
class VlanHolders {
 public:
  /// Records the interface's VLAN, or that it has none, and gives the one that it had.
  Bridging::VlanIdOrNone exchange(Umbric::IntfId intfId, Bridging::VlanIdOrNone vlan) {
    const auto entry = vlanOf_.extract(intfId);
    const Bridging::VlanIdOrNone old = entry ? entry.mapped() : Bridging::VlanIdOrNone::null();
    if (entry) holders_[old].erase(intfId);
    if (!vlan.isNull()) {
      vlanOf_.emplace(intfId, vlan);
      holders_[vlan].insert(intfId);
    }
    return old;
  }

  const std::set<Umbric::IntfId>& of(Bridging::VlanIdOrNone vlan) { return holders_[vlan]; }

 private:
  std::map<Umbric::IntfId, Bridging::VlanIdOrNone> vlanOf_;
  std::map<Bridging::VlanIdOrNone, std::set<Umbric::IntfId>> holders_;
};

}  // namespace Hardware::Sand
