#include "entities/Mlag.gen.h"

namespace Mlag {

bool isPeerMacRoutingStatusEnabled(Zyl::PtrConst<Status> status) {
  return status && status->peerMacRoutingEnabled();
}

}  // namespace Mlag
