/*
 * Turns one line of the driver's routed port list into a VLAN and an interface name. A Scanner
 * consumes the text from the left and counts the fields; scanDevice uses it to take the device
 * name apart, and portNameOf maps the parts to an interface. The count is reported even when no
 * binding results.
 */
#include "routing/RoutedPortLine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace Hardware::Sand {
namespace {

constexpr std::string_view whiteSpace = " \t\n\v\f\r";
constexpr int highestListedVlan = 4093;
constexpr std::size_t prefixLength = 2;

/// Reads fields from left to right by scanf's rules, and counts them.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : rest_(text) {}

  int matches() const { return matches_; }
  bool overflowed() const { return overflowed_; }

  /// False when nothing else is left.
  bool skipSpace() {
    // Without the clamp, a rest of nothing but blanks would give npos as the length to remove,
    // past the end of the view.
    rest_.remove_prefix(std::min(rest_.find_first_not_of(whiteSpace), rest_.size()));
    return !rest_.empty();
  }

  bool literal(char expected) {
    if (!rest_.starts_with(expected)) return false;
    rest_.remove_prefix(1);
    return true;
  }

  bool number(int& field) {
    skipSpace();
    // from_chars takes no plus sign, so it is consumed here; a minus after it must fail, or "+-5"
    // would read as -5.
    if (literal('+') && rest_.starts_with('-')) return false;
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), field);
    // Such a number still counts as read, as scanf counts it, and leaves the line unparsable.
    overflowed_ |= error == std::errc::result_out_of_range;
    if (error != std::errc() && error != std::errc::result_out_of_range) return false;
    return match(end - rest_.data());
  }

  bool word(std::string_view& field, std::size_t maxLength) {
    if (!skipSpace()) return false;
    field = rest_.substr(0, maxLength);
    field = field.substr(0, field.find_first_of(whiteSpace));
    return match(field.size());
  }

 private:
  bool match(std::size_t length) {
    rest_.remove_prefix(length);
    ++matches_;
    return true;
  }

  std::string_view rest_;
  int matches_ = 0;
  bool overflowed_ = false;
};

/// A kernel device's name, taken apart.
struct Device {
  std::string_view prefix;
  std::array<int, 3> numbers{};
  std::size_t count = 0;
};

Device scanDevice(Scanner& scanner) {
  Device device;
  if (!scanner.word(device.prefix, prefixLength)) return device;
  for (int& number : device.numbers) {
    if (!scanner.number(number)) break;
    ++device.count;
    // For "et3_" the next round finds no number, and the count stays 1.
    if (!scanner.literal('_')) break;
  }
  return device;
}

std::optional<Zyl::String> portNameOf(const Device& device) {
  const auto [first, second, third] = device.numbers;
  if (device.prefix == "et") {
    if (device.count == 1) return Zyl::format("Ethernet{}", first);
    if (device.count == 2) return Zyl::format("Ethernet{}/{}", first, second);
    if (device.count == 3) return Zyl::format("Ethernet{}/{}/{}", first, second, third);
  }
  // The last two numbers are dropped: "po5_1_2" gives Port-Channel5, while "po5_1" names no port.
  if (device.prefix == "po" && (device.count == 1 || device.count == 3)) {
    return Zyl::format("Port-Channel{}", first);
  }
  return std::nullopt;
}

}  // namespace

RoutedPortLine parseRoutedPortLine(std::string_view line) {
  Scanner scanner(line);
  if (!scanner.skipSpace()) return {EOF, std::nullopt};

  int vlanId = 0;
  const bool hasVlan = scanner.number(vlanId) && scanner.skipSpace() && scanner.literal(':');
  const auto portName = hasVlan ? portNameOf(scanDevice(scanner)) : std::nullopt;
  // An overflowing number leaves its field at 0, so without the overflow test a huge port number
  // would pass as Ethernet0.
  if (!portName || scanner.overflowed() || vlanId < 1 || vlanId > highestListedVlan) {
    return {scanner.matches(), std::nullopt};
  }
  // The line "12 : et3_1_1" ends here with 5 matches, VLAN 12 and Ethernet3/1/1.
  return {scanner.matches(), RoutedPortLine::Binding{Bridging::VlanId(vlanId), *portName}};
}

}  // namespace Hardware::Sand
