#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "umbric/Stream.h"

namespace Umbric {

/// A MAC address. The default is the zero MAC.
class EthAddr {
 public:
  using Bytes = std::array<std::uint8_t, 6>;

  constexpr EthAddr() = default;
  constexpr explicit EthAddr(const Bytes& bytes) : bytes_(bytes) {}
  /// Six pairs of hexadecimal digits with colons between them.
  explicit EthAddr(std::string_view text);

  constexpr const Bytes& bytes() const { return bytes_; }
  constexpr std::uint8_t byte(std::size_t index) const { return bytes_.at(index); }
  constexpr bool isZero() const { return *this == EthAddr(); }
  std::string stringValue() const;
  std::string displayString() const { return stringValue(); }

  friend constexpr auto operator<=>(const EthAddr&, const EthAddr&) = default;

 private:
  Bytes bytes_{};
};

}  // namespace Umbric
