#include "entities/SchanAccel.gen.h"
#include "zyl/Exception.h"

namespace SchanAccel {

bool Fapmask::fapId(FapId id) const { return !id.isNull() && (bits() >> id.value() & 1); }

void Fapmask::fapIdIs(FapId id, bool present) {
  if (id.isNull()) {
    throw Zyl::RangeException("FapId::value < FapId::min or > FapId::null not allowed");
  }
  const U64 bit = U64{1} << id.value();
  bitsIs(present ? bits() | bit : bits() & ~bit);
}

}  // namespace SchanAccel
