#include <charconv>
#include <iterator>

#include "entities/IntfVlanId.gen.h"

namespace IntfVlanId {
namespace {

// N for the interface VlanN, when N is a VLAN.
Bridging::VlanIdOrNone ownVlanOf(Umbric::IntfId intfId) {
  if (!Umbric::VlanIntfId::isVlanIntfId(intfId)) return {};
  const std::string number = intfId.stringValue().substr(std::string_view("Vlan").size());
  const char* end = number.data() + number.size();
  U16 vlan = 0;
  const bool whole = std::from_chars(number.data(), end, vlan).ptr == end;
  if (!whole || vlan > Bridging::VlanId::max().value()) return {};
  return Bridging::VlanIdOrNone(vlan);
}

}  // namespace

Bridging::VlanIdOrNone Table::intfIdToVlanId(Umbric::IntfId intfId) const {
  const Bridging::VlanIdOrNone internal = internalVlanId(intfId);
  return internal.isNull() ? ownVlanOf(intfId) : internal;
}

// While a VLAN passes from one interface to another, both may hold it; the newer one counts.
Umbric::IntfId Table::routedPortName(Bridging::VlanId vlanId) const {
  const auto [first, last] = intfsByVlan_.equal_range(vlanId.value());
  return first == last ? Umbric::IntfId() : std::prev(last)->second;
}

void Table::reindex(Umbric::IntfId intfId) {
  if (const auto old = placeOfIntf_.extract(intfId)) intfsByVlan_.erase(old.mapped());
  if (const auto vlan = internalVlanId(intfId); !vlan.isNull()) {
    placeOfIntf_.emplace(intfId, intfsByVlan_.emplace(vlan.value(), intfId));
  }
}

}  // namespace IntfVlanId
