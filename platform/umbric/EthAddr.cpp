#include "umbric/EthAddr.h"

#include <fmt/format.h>

#include <charconv>

#include "zyl/Exception.h"

namespace Umbric {
namespace {

constexpr std::size_t charsPerByte = 3;

bool parse(std::string_view text, EthAddr::Bytes& bytes) {
  if (text.size() != bytes.size() * charsPerByte - 1) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char* pair = text.data() + i * charsPerByte;
    if (i > 0 && pair[-1] != ':') return false;
    if (std::from_chars(pair, pair + 2, bytes[i], 16).ptr != pair + 2) return false;
  }
  return true;
}

}  // namespace

EthAddr::EthAddr(std::string_view text) {
  if (!parse(text, bytes_)) {
    throw Zyl::RangeException(
        fmt::format("expected a MAC address such as 00:00:5e:00:53:01, not '{}'", text));
  }
}

std::string EthAddr::stringValue() const { return fmt::format("{:02x}", fmt::join(bytes_, ":")); }

}  // namespace Umbric
