#include "umbric/IpAddr.h"

#include <arpa/inet.h>

#include "zyl/Exception.h"

namespace Umbric {
namespace {

void parse(int family, std::string_view text, void* bytes) {
  const std::string terminated(text);
  // inet_pton would take a NUL inside the text for its end.
  if (text.find('\0') != text.npos || inet_pton(family, terminated.c_str(), bytes) != 1) {
    const std::string expected = family == AF_INET ? "IPv4" : "IPv6";
    throw Zyl::RangeException("expected an " + expected + " address, not '" + terminated + "'");
  }
}

std::string print(int family, const void* bytes) {
  char text[INET6_ADDRSTRLEN];
  return inet_ntop(family, bytes, text, sizeof text);
}

}  // namespace

IpAddr::IpAddr(std::string_view text) { parse(AF_INET, text, bytes_.data()); }

std::string IpAddr::stringValue() const { return print(AF_INET, bytes_.data()); }

Ip6Addr::Ip6Addr(std::string_view text) { parse(AF_INET6, text, bytes_.data()); }

std::string Ip6Addr::stringValue() const { return print(AF_INET6, bytes_.data()); }

}  // namespace Umbric
