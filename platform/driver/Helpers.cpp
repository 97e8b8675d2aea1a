/*
 * Derives kernel device names, linecard names, port ids and masked MAC addresses from interface
 * and LAG ids, without keeping any state.
 */
#include "driver/Helpers.h"

#include <algorithm>
#include <string_view>

namespace Hardware::Sand {
namespace {

constexpr std::string_view ethernet = "Ethernet";
constexpr std::string_view portChannel = "Port-Channel";

char deviceNameChar(char c) {
  if (c == '/') return '_';
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

Zyl::String8 intfDeviceName(Umbric::IntfId intfId) {
  Zyl::String8 name = intfId.stringValue();
  // The prefix is matched before lowercasing because the match is case-sensitive. Ethernet3/1
  // becomes et3_1 and Port-Channel12 becomes po12; other names are only lowercased, with slashes
  // replaced.
  if (name.starts_with(ethernet)) {
    name.replace(0, ethernet.size(), "et");
  } else if (name.starts_with(portChannel)) {
    name.replace(0, portChannel.size(), "po");
  }
  std::ranges::transform(name, name.begin(), deviceNameChar);
  return name;
}

Zyl::String8 intfNameToDeviceName(Umbric::IntfId intfId) { return intfDeviceName(intfId); }

Zyl::String8 intfIdToLinecardName(Umbric::IntfId intfId) {
  if (!Umbric::EthIntfId::isEthIntfId(intfId)) return {};
  const Zyl::String8 numbers = intfId.stringValue().substr(ethernet.size());
  const auto slash = numbers.find('/');
  // The number before the first slash is the card: Ethernet3/1 gives Linecard3. A name without a
  // slash, such as Ethernet5, belongs to Linecard1.
  return "Linecard" + (slash == numbers.npos ? "1" : numbers.substr(0, slash));
}

U32 lagIdToSysAggrPortId(FapType, LagId lagId) {
  constexpr U32 firstSysAggrPortId = 0x8000;
  return firstSysAggrPortId + lagId.value();
}

Umbric::EthAddr maskAwayAradLsbOfMac(Umbric::EthAddr mac) {
  // Clears the low three bits of the last byte, so 0x41 and 0x47 both become 0x40 and compare
  // equal in routerMacMsbsAreEqual, while 0x48 differs.
  constexpr U8 sharedBits = 0xf8;
  Umbric::EthAddr::Bytes bytes = mac.bytes();
  bytes.back() &= sharedBits;
  return Umbric::EthAddr(bytes);
}

bool routerMacMsbsAreEqual(Umbric::EthAddr a, Umbric::EthAddr b) {
  return maskAwayAradLsbOfMac(a) == maskAwayAradLsbOfMac(b);
}

}  // namespace Hardware::Sand
