/*
 * Files FAP ids in the system status by chip type, each known FAP under two masks: its chip's and
 * its family's.
 */
#include "agent/AgentSm.gen.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

constexpr U32 aradRevisionWithOwnMask = 2;

struct Masks {
  FapMaskType chip;
  FapMaskType family;
};

std::optional<Masks> masksOf(FapType type, FapRevision revision) {
  using enum FapMaskType;
  switch (type) {
    case FapType::petraA:
    case FapType::petraB:
      return Masks{petra, petraFamily};
    case FapType::arad:
      // Revision 2 is filed under its own mask instead of `arad`, so only `aradFamily` holds both.
      return Masks{revision.revision() == aradRevisionWithOwnMask ? aradRevision2 : arad,
                   aradFamily};
    case FapType::jericho:
      return Masks{jericho, jerichoFamily};
    default:
      return std::nullopt;
  }
}

}  // namespace

void AgentSm::doSetFapTypeMask(FapMaskType maskType, FapId fapId, bool doSet) {
  if (!sysStatus()) return;
  FapIdSet faps = sysStatus()->fapmaskIdSet(maskType);
  faps.fapIdIs(fapId, doSet);
  sysStatus()->fapmaskIdSetIs(maskType, faps);
}

void AgentSm::doUpdateFapInFapmaskIdSet(FapId fapId, bool doSet) {
  if (!sysStatus()) return;
  // Type and revision are read at the time of the call. To clear a FAP, call this while they are
  // still recorded, or its bits stay in the old masks.
  const auto masks = masksOf(sysStatus()->fapType(fapId), sysStatus()->fapRevision(fapId));
  if (!masks) {
    ZYL_TRACE(corvaneTraceHandle(), 0, "Invalid FapType for fapId {}", fapId);
    return;
  }
  doSetFapTypeMask(masks->chip, fapId, doSet);
  doSetFapTypeMask(masks->family, fapId, doSet);
}

}  // namespace Hardware::Sand
