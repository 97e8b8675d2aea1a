#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "umbric/Stream.h"

namespace Umbric {

/// The name of an interface, in one machine word. Any name is accepted and given back unchanged.
/// Ids are ordered by kind, then by their numbers.
///
/// An ordinary name is packed so that the word's order is the id's order. Any other name is spelled
/// out once in a table that lives as long as the process, and the word holds its place there.
class IntfId {
 public:
  enum class Kind : std::uint8_t {
    none,          // the empty name
    ethernet,      // Ethernet3/1
    peerEthernet,  // PeerEthernet1
    portChannel,   // Port-Channel5
    vlan,          // Vlan10
    cpu,           // Cpu
    subIntf,       // any name with a dot
    other,
  };

  constexpr IntfId() = default;
  explicit IntfId(std::string_view name);

  std::string stringValue() const;
  constexpr Kind kind() const { return static_cast<Kind>(word_ >> kindShift); }
  constexpr bool empty() const { return word_ == 0; }
  constexpr bool operator!() const { return empty(); }

  friend constexpr bool operator==(IntfId, IntfId) = default;
  friend std::strong_ordering operator<=>(IntfId a, IntfId b) {
    if ((a.word_ | b.word_) & spelledOut) [[unlikely]] {
      return compareNames(a, b);
    }
    return a.word_ <=> b.word_;
  }

 private:
  friend struct std::hash<IntfId>;

  static constexpr int kindShift = 60;
  static constexpr std::uint64_t spelledOut = 1;

  static std::strong_ordering compareNames(IntfId a, IntfId b);

  std::uint64_t word_ = 0;
};

// The kind tests exclude each other.

struct EthIntfId {
  static constexpr bool isEthIntfId(IntfId id) { return id.kind() == IntfId::Kind::ethernet; }
};

struct PeerEthIntfId {
  static constexpr bool isPeerEthIntfId(IntfId id) {
    return id.kind() == IntfId::Kind::peerEthernet;
  }
};

struct PortChannelIntfId {
  static constexpr bool isPortChannelIntfId(IntfId id) {
    return id.kind() == IntfId::Kind::portChannel;
  }
};

struct VlanIntfId {
  static constexpr bool isVlanIntfId(IntfId id) { return id.kind() == IntfId::Kind::vlan; }
};

struct CpuIntfId {
  static constexpr bool isCpuIntfId(IntfId id) { return id.kind() == IntfId::Kind::cpu; }
};

struct SubIntfId {
  static constexpr bool isSubIntfId(IntfId id) { return id.kind() == IntfId::Kind::subIntf; }
};

}  // namespace Umbric

template <>
struct std::hash<Umbric::IntfId> {
  std::size_t operator()(Umbric::IntfId id) const noexcept { return id.word_; }
};
