#include "vcable/LocalEntities.gen.h"

namespace Hardware::Sand {

std::vector<Umbric::IntfId> VcableLocalMap::intfsOver(Umbric::IntfId muxIntf) const {
  return intfsByMux_.keys(muxIntf);
}

void VcableLocalMap::indexTunnel(Umbric::IntfId intf) {
  if (tunnelHas(intf)) {
    intfsByMux_.put(intf, tunnel(intf).muxIntfId());
  } else {
    intfsByMux_.erase(intf);
  }
}

}  // namespace Hardware::Sand
