#include "entities/Fhrp.gen.h"
#include "zyl/Exception.h"

namespace Routing::Fhrp {

// RFC 5798, section 7.3.
Umbric::EthAddr getVirtualMacAddress(VrId vrId, Umbric::AddressFamily family) {
  using Umbric::AddressFamily;
  if (family != AddressFamily::ipv4 && family != AddressFamily::ipv6) {
    throw Zyl::RangeException("a virtual router MAC needs the address family ipv4 or ipv6");
  }
  const U8 block = family == AddressFamily::ipv4 ? 0x01 : 0x02;
  return Umbric::EthAddr(Umbric::EthAddr::Bytes{0x00, 0x00, 0x5e, 0x00, block, vrId.value()});
}

}  // namespace Routing::Fhrp
