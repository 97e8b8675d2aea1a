#include "entities/SandTypes.gen.h"

namespace Hardware::Sand {

bool SystemPhyPortId::isLocal() const { return value() < Constants::maxLocalSysPorts(); }

bool SystemPhyPortId::hasVoqs() const { return value() < voqSppidRegionSize(); }

U32 SystemPhyPortId::voqSppidRegionSize() { return 2048; }

bool FapIdSet::fapId(FapId id) const { return memberHas(id); }

void FapIdSet::fapIdIs(FapId id, bool present) {
  if (present) {
    memberIs(id, true);
  } else {
    memberDel(id);
  }
}

}  // namespace Hardware::Sand
