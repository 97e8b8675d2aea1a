#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "umbric/Stream.h"

namespace Umbric {

/// An IPv4 address. The default is 0.0.0.0.
class IpAddr {
 public:
  constexpr IpAddr() = default;
  constexpr IpAddr(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
      : bytes_{a, b, c, d} {}
  explicit IpAddr(std::string_view text);

  constexpr bool isZero() const { return *this == IpAddr(); }
  std::string stringValue() const;

  friend constexpr auto operator<=>(const IpAddr&, const IpAddr&) = default;

 private:
  std::array<std::uint8_t, 4> bytes_{};
};

/// An IPv6 address. The default is ::.
class Ip6Addr {
 public:
  constexpr Ip6Addr() = default;
  explicit Ip6Addr(std::string_view text);

  std::string stringValue() const;

  friend constexpr auto operator<=>(const Ip6Addr&, const Ip6Addr&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace Umbric
