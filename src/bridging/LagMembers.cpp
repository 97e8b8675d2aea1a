// Follows each LAG's members, and settles which LAG a port belongs to.

#include "agent/Verification.h"
#include "bridging/LagRules.h"
#include "bridging/Traces.h"

namespace Hardware::Sand {
namespace {

Umbric::IntfId soleClaimant(const LagsWantingIntf& claims) {
  return claims.lagNameIterator().key();
}

}  // namespace

void EthLagIntfStatusSm::handleMember(Umbric::IntfId port) {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {} member {}", intfId(), port);
  const auto manager = bridgingSm();
  const auto status = ethLagIntfStatus();
  if (!manager || !status || isPeer(port)) return;
  const Zyl::Ptr<EthLagIntfStatusSm> self(this);  // A change of kind deletes this machine.
  const Umbric::IntfId lag = intfId();
  // A LAG adopted without the index that its kind asks for keeps its stored form only so long.
  if (membersWalked_ && maybeWaitForIndex(*manager, lag)) return;

  if (!status->memberHas(port)) {
    manager->doMaybeAddOrRemoveLagMember(lag, port, /*add=*/false);
  } else if (evaluateLagType(*manager, lag) == manager->lagType(lag)) {
    // A LAG that is about to change its kind claims all its members afresh.
    manager->doMaybeAddOrRemoveLagMember(lag, port, /*add=*/true);
  }
  if (maybeChangeLagType(*manager, lag)) return;
  manager->doMaybeUpdateLagDestId(status);
  doScheduleVerify(manager->agentSm());
}

void EthLagIntfStatusSm::handleMember() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", intfId());
  const auto manager = bridgingSm();
  const auto status = ethLagIntfStatus();
  if (!manager || !status) return;
  const Zyl::Ptr<EthLagIntfStatusSm> self(this);
  const Umbric::IntfId lag = intfId();
  if (membersWalked_ && maybeWaitForIndex(*manager, lag)) return;

  for (const auto& [port, _] : status->memberIterator()) {
    handleMember(port);
    // The LAG was created anew: its next machine has seen to every member, or it is pending.
    if (manager->ethLagIntfStatusSm(lag) != self) return;
  }
  membersWalked_ = true;
  const auto stored = manager->lagStatusOf(lag);
  if (!stored) return;
  for (const auto& [port, _] : stored->memberIdIterator()) {
    if (!status->memberHas(port)) manager->doMaybeAddOrRemoveLagMember(lag, port, /*add=*/false);
  }
  // As after one member's leaving: a software LAG must not go on sending to a port that left,
  // whether it held an id or only a claim.
  if (maybeChangeLagType(*manager, lag)) return;
  manager->doMaybeUpdateLagDestId(status);
  doScheduleVerify(manager->agentSm());
}

/// A port that left while it held a claim but no id, as it found the LAG full or contested, gives
/// its claim up too: a claim that outlived the port would keep it from an id in the next LAG that
/// it joins. Only a change told for the whole list leaves such a claim behind, so a new machine,
/// whose LAG holds no claim without an id yet, is spared this walk over every claimed port.
void EthLagIntfStatusSm::giveUpClaimsOfLeavers() {
  const auto manager = bridgingSm();
  const auto status = ethLagIntfStatus();
  const auto stored = manager ? manager->lagStatusOf(intfId()) : nullptr;
  if (!status || !stored) return;
  for (const auto& [port, claims] : manager->lagsWantingIntfIterator()) {
    const bool idless = stored->memberId(port).isNull();
    if (idless && claims->lagNameHas(intfId()) && !status->memberHas(port)) {
      manager->doMaybeAddOrRemoveLagMember(intfId(), port, /*add=*/false);
    }
  }
}

void EthLagIntfStatusSm::doPrepareToDie() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", intfId());
  const auto manager = bridgingSm();
  if (!manager || !ethLagIntfStatus()) return;
  for (const auto& [port, _] : ethLagIntfStatus()->memberIterator()) {
    if (!isPeer(port)) manager->doMaybeAddOrRemoveLagMember(intfId(), port, /*add=*/false);
  }
  // A port that left unannounced is no longer listed, but still holds this LAG's claim.
  giveUpClaimsOfLeavers();
}

void BridgingSm::doMaybeAddOrRemoveLagMember(Umbric::IntfId lag, Umbric::IntfId port, bool add) {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", lag);
  if (!lagStatusOf(lag)) {
    ZYL_TRACE(lagTraceHandle(), 0, "doMaybeAddOrRemoveLagMember hwLs for {} is invalid while {}{}",
              lag, add ? "adding " : "deleting ", port);
  } else if (add) {
    claim(lag, port);
  } else {
    giveUpClaim(lag, port);
  }
}

void BridgingSm::claim(Umbric::IntfId lag, Umbric::IntfId port) {
  ZYL_TRACE(lagTraceHandle(), 3, "doMaybeAddOrRemoveLagMember adding {} to {}", port, lag);
  const auto status = intfStatusOf(lag);
  if (!status || !status->memberHas(port)) return;
  if (!lagStatusOf(lag)->memberId(port).isNull()) {
    ZYL_TRACE(lagTraceHandle(), 3, "doMaybeAddOrRemoveLagMember {} member {} already configured ",
              lag, port);
    return;
  }
  const auto claims = lagsWantingIntf(port);
  if (!claims) {
    recordFirstClaim(lag, port);
    doAddOrRemoveLagMember(lag, port, /*add=*/true);
  } else if (!claims->lagNameHas(lag)) {
    if (claims->lagNames() == 1) doAddOrRemoveLagMember(soleClaimant(*claims), port, /*add=*/false);
    claims->lagNameIs(lag, true);
  }
}

void BridgingSm::recordFirstClaim(Umbric::IntfId lag, Umbric::IntfId port) {
  const auto claims = LagsWantingIntf::LagsWantingIntfIs(port);
  lagsWantingIntfIs(claims);
  claims->lagNameIs(lag, true);
}

void BridgingSm::giveUpClaim(Umbric::IntfId lag, Umbric::IntfId port) {
  ZYL_TRACE(lagTraceHandle(), 3, "doMaybeAddOrRemoveLagMember removing {} from {}", port, lag);
  const auto claims = lagsWantingIntf(port);
  // The member that changes a LAG's kind was never claimed by it, but may be another LAG's.
  if (!claims || !claims->lagNameHas(lag)) {
    ZYL_TRACE(lagTraceHandle(), 3, "doMaybeAddOrRemoveLagMember {} member {} already deleted ", lag,
              port);
    return;
  }
  claims->lagNameDel(lag);
  if (claims->lagNames() == 1) {
    doAddOrRemoveLagMember(soleClaimant(*claims), port, /*add=*/true);
  } else if (claims->lagNames() == 0) {
    lagsWantingIntfDel(port);
    doAddOrRemoveLagMember(lag, port, /*add=*/false);
  }
}

}  // namespace Hardware::Sand
