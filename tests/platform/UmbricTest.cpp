/*
 * Checks the text forms and the order of interface names and of Ethernet, IPv4 and IPv6 addresses.
 * Values are built from text, printed back and compared, and malformed addresses have to throw. An
 * IntfId, by contrast, accepts odd names and files them under the kind other.
 */
#include "support/Observe.h"
#include "umbric/EthAddr.h"
#include "umbric/IntfId.h"
#include "umbric/IpAddr.h"
#include "zyl/Exception.h"

namespace Umbric {
namespace {

using enum IntfId::Kind;

// Holds IntfId to the size of one 64-bit word that can be copied as plain bytes; a further data
// member would break this.
static_assert(std::is_trivially_copyable_v<IntfId> && sizeof(IntfId) == 8);

// Packed names and names too odd to pack take turns here, as they must share one order.
TEST(IntfId, KeepsAnyNameAndOrdersByKindThenNumbers) {
  // Numbers compare as numbers, so Ethernet3 precedes Ethernet10, and equal numbers still need an
  // order, as for Ethernet03 and Ethernet3. A new name has to go in at its sorted place, as the
  // loop takes positions for the expected order.
  const std::vector<std::pair<std::string, IntfId::Kind>> ascending{
      {"", none},
      {"Ethernet0", ethernet},
      {"Ethernet03", ethernet},
      {"Ethernet3", ethernet},
      {"Ethernet3/1", ethernet},
      {"Ethernet3/1/1", ethernet},
      {"Ethernet3/1/1/1", ethernet},
      {"Ethernet3/2", ethernet},
      {"Ethernet3/2046", ethernet},
      {"Ethernet3/2047", ethernet},
      {"Ethernet10/1", ethernet},
      {"Ethernet99999999999999999999999", ethernet},
      {"PeerEthernet1", peerEthernet},
      {"Port-Channel5", portChannel},
      {"Port-Channel10", portChannel},
      {"Vlan10", vlan},
      {"Cpu", cpu},
      {"Ethernet3.", subIntf},
      {"Ethernet3.100", subIntf},
      {"Ethernet3/1.9", subIntf},
      {"Ethernet3/1.100", subIntf},
      {"Loopback1.1", subIntf},
      {"Port-Channel5.1", subIntf},
      {"Cpu1", other},
      {"Ethernet", other},
      {"Ethernet/1", other},
      {"Ethernet3/", other},
      {"Loopback2", other},
      {"Loopback10", other},
      {std::string("a\0b", 3), other},
  };
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    const auto& [name, kind] = ascending[i];
    EXPECT_EQ(IntfId(name).stringValue(), name);
    EXPECT_EQ(IntfId(name).kind(), kind) << name;
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const IntfId second(ascending[j].first);
      EXPECT_TRUE((IntfId(name) <=> second) == (i <=> j)) << name << ", " << ascending[j].first;
      EXPECT_EQ(IntfId(name) == second, i == j);
    }
  }
}

TEST(Addresses, PrintInOneFormAndOrderByValue) {
  EXPECT_EQ(EthAddr("00:00:5E:00:01:Fa").stringValue(), "00:00:5e:00:01:fa");
  EXPECT_LT(EthAddr("00:00:00:00:00:ff"), EthAddr("00:00:00:00:01:00"));
  EXPECT_EQ(IpAddr("224.0.0.13"), IpAddr(224, 0, 0, 13));
  // As text, "10" would come before "9".
  EXPECT_LT(IpAddr("9.255.0.0"), IpAddr("10.0.0.1"));
  EXPECT_EQ(Ip6Addr("2001:DB8:0:0::1").stringValue(), "2001:db8::1");
}

TEST(Addresses, RefuseMalformedText) {
  // The last two would pass a parser that takes a sign, or more than two digits, for a byte.
  for (const char* text : {"", "00:00:5e:00:01", "00:00:5e:00:01:0g", "00-00-5e-00-01-01",
                           "00:00:5e:00:01:-1", "00:00:5e:00:01:010"}) {
    EXPECT_THROW(EthAddr{text}, Zyl::RangeException) << text;
  }
  EXPECT_THROW(IpAddr("1.2.3.256"), Zyl::RangeException);
  // The length of 9 takes in the null character and the x behind it, which reading as a C string
  // would miss.
  EXPECT_THROW(IpAddr(std::string_view("1.2.3.4\0x", 9)), Zyl::RangeException);
  EXPECT_THROW(Ip6Addr("1.2.3.4"), Zyl::RangeException);
}

}  // namespace
}  // namespace Umbric
