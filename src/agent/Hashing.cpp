#include "agent/AgentSm.gen.h"
#include "cells/CellSm.gen.h"
#include "entities/SandLag.gen.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

constexpr HwHashPolynomialIndex noFlowHashing(12);

// The command line's polynomial 3 is the only one that the chips know by another number.
constexpr U8 renumberedPolynomial = 3;
constexpr HwHashPolynomialIndex renumberedHwPolynomial(13);

/// Raises the range exception for a polynomial that the chips do not have.
HwHashPolynomialIndex hwPolynomial(const LagHashingProfile& profile) {
  if (!profile.lagFlowHashOn()) return noFlowHashing;
  if (profile.lagHashPolynomial() == renumberedPolynomial) return renumberedHwPolynomial;
  return HwHashPolynomialIndex(profile.lagHashPolynomial());
}

/// For a start or a teardown, which one mistyped polynomial must not leave half done.
template <class Apply>
void tolerateRefusal(Apply apply) {
  try {
    apply();
  } catch (const Zyl::RangeException& refusal) {
    ZYL_TRACE(corvaneTraceHandle(), 0, "LAG hash polynomial refused: {}", refusal.what());
  }
}

}  // namespace

void AgentSm::handlePetraALagHashConfig() {
  if (!sysStatus() || !sysCliConfig()) return;
  sysStatus()->petraAL3LagHashOnIs(sysCliConfig()->petraAL3LagHashOn());
}

void AgentSm::handleEcmpHashPolynomial() {
  if (!sysStatus() || !sysCliConfig()) return;
  sysStatus()->ecmpHashPolynomialIs(sysCliConfig()->ecmpHashPolynomial());
}

void AgentSm::assignLagHashingProfile(const Zyl::PtrConst<LagHashingProfile>& profile,
                                      Fru::SlotId slotId) {
  ZYL_TRACE(corvaneTraceHandle(), 1, "AgentSm::assignLagHashingProfile");
  if (!profile || !sysStatus()) return;
  const auto hashing = sysStatus()->slotLagHashingIs(slotId);
  hashing->l3LagHashOnIs(profile->l3LagHashOn());
  hashing->lagHashSymmetricIs(profile->lagHashSymmetric());
  hashing->lagHashSeedIs(profile->lagHashSeed());
  hashing->lagHashPolynomialIs(hwPolynomial(*profile));
}

/// A slot without a choice names the empty text, and a profile may bear that name too.
Zyl::PtrConst<LagHashingProfile> AgentSm::ownHashingProfile(Fru::SlotId slotId) const {
  if (!sysCliConfig() || !loadBalanceConfig()) return nullptr;
  return sysCliConfig()->lagHashingProfiles(loadBalanceConfig()->slotConfig(slotId));
}

void AgentSm::handleSlotConfig(Fru::SlotId slotId) {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 1);
  if (!sysStatus() || !sysCliConfig() || !loadBalanceConfig()) return;
  auto profile = ownHashingProfile(slotId);
  sysStatus()->slotLagHashingIs(slotId);
  if (profile) {
    ZYL_TRACE(corvaneTraceHandle(), 1, "   Using profile {} for slot: {}", profile->name(), slotId);
  } else {
    ZYL_TRACE(corvaneTraceHandle(), 1, "   Using global Lag Hashing for slot: {}", slotId);
    profile = sysCliConfig()->globalLagHashing();
  }
  assignLagHashingProfile(profile, slotId);
}

void AgentSm::handleSlotConfig() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 1);
  if (!loadBalanceConfig()) return;
  for (const auto& [slotId, _] : loadBalanceConfig()->slotConfigIterator()) {
    handleSlotConfig(slotId);
  }
}

void AgentSm::handleLagHashingProfiles(const Zyl::String& profileName) {
  ZYL_TRACE(corvaneTraceHandle(), 1,
            "void Hardware::Sand::AgentSm::handleLagHashingProfiles(Zyl::String) {}", profileName);
  if (!loadBalanceConfig()) return;
  for (const auto& [slotId, chosen] : loadBalanceConfig()->slotConfigIterator()) {
    if (chosen == profileName) handleSlotConfig(slotId);
  }
}

void AgentSm::handleLagHashingProfiles() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 1);
  if (!sysCliConfig()) return;
  for (const auto& [name, _] : sysCliConfig()->lagHashingProfilesIterator()) {
    handleLagHashingProfiles(name);
  }
}

void AgentSm::handleGlobalLagHashing() {
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 1);
  for (const auto& [slotId, cell] : cellSmIterator()) {
    if (cell->hasFaps() && !ownHashingProfile(slotId)) handleSlotConfig(slotId);
  }
}

void AgentSm::tryApplyLagHashing(Fru::SlotId slotId) {
  tolerateRefusal([&] { handleSlotConfig(slotId); });
}

void AgentSm::tryApplyLagHashing() {
  tolerateRefusal([&] { handleGlobalLagHashing(); });
  tolerateRefusal([&] { handleLagHashingProfiles(); });
}

// In both handlers the watchers come first: a profile whose polynomial is refused must be watched
// all the same, or its correction would go unnoticed.

void AgentSm::handleProfileEntry(const Zyl::String& profileName) {
  followLagHashingProfile(profileName);
  handleLagHashingProfiles(profileName);
}

void AgentSm::handleProfileEntries() {
  for (const auto& [name, _] : lagHashingProfileIterator()) {
    try {
      followLagHashingProfile(name);
    } catch (const Zyl::RangeException&) {
      // Re-pointing a watcher applies its profile. The same refusal is raised again below.
    }
  }
  followLagHashingProfile();
  handleLagHashingProfiles();
}

void AgentSm::ZylLagHashingProfile::handleField() {
  if (const auto agent = agentSm()) agent->handleLagHashingProfiles(name());
}

}  // namespace Hardware::Sand
