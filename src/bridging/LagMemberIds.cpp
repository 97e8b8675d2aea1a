// Hands out the ids under which the chips' LAG table holds the members.

#include <bitset>

#include "bridging/LagRules.h"
#include "bridging/Traces.h"
#include "zyl/Clock.h"
#include "zyl/Log.h"

namespace Hardware::Sand {
namespace {

const Zyl::LogHandle LAG_MEMBER_HW_LIMIT_EXCEEDED(
    "LAG_MEMBER_HW_LIMIT_EXCEEDED", Zyl::LogSeverity::error,
    "Interface %s can not be added to %s in hardware; it already contains the maximum number of "
    "members (%d).",
    "Port-channel group member limit exceeded.",
    "Please remove this member from the port-channel group.");

const Zyl::LogHandle LAG_MEMBER_NO_HW_ID(
    "LAG_MEMBER_NO_HW_ID", Zyl::LogSeverity::warning,
    "Interface %s, which is being removed from %s, does not have a valid hardware ID. This may not "
    "be a problem if the interface was previously ignored due to membership overflow.",
    "Port-channel member missing hardware ID.", Zyl::NoActionRequired);

// `history` has one entry for each id, naming its last holder, and assignId overwrites that entry
// when it hands the id out. An entry that still names `port` thus means that no other port was
// given the id since.
LagMemberId formerId(const LagLastAllocState& history, Umbric::IntfId port, U16 usableIds) {
  for (const auto& [id, last] : history.memberToPortIterator()) {
    if (last.intfId() == port && id.value() < usableIds) return id;
  }
  return LagMemberId::null();
}

/// The lowest id that was never used, or else the one released longest ago, so that a port that
/// left has the best chance of getting its own back.
LagMemberId freeId(const LagStatus& lag, const LagLastAllocState& history, U16 usableIds) {
  std::bitset<LagMemberId::null().value()> used;
  for (const auto& [port, id] : lag.memberIdIterator()) {
    // usableIds is at most the value of the null id, which is also the size of the bitset. The
    // check therefore keeps set() in range, where it would otherwise throw.
    if (id.value() < usableIds) used.set(id.value());
  }
  LagMemberId oldest = LagMemberId::null();
  double oldestRelease = Zyl::endOfTime;
  // With 4 usable ids, of which 0 is held, 1 was released at time 50, 2 at time 20 and 3 was never
  // used, the result is 3. Were 3 held as well, it would be 2.
  for (U16 number = 0; number < usableIds; ++number) {
    if (used[number]) continue;
    const LagMemberId id(number);
    const LagMemberIdAllocInfo last = history.memberToPort(id);
    if (last.intfId().empty()) return id;
    // Equality is admitted so that an unheld id whose entry still says endOfTime is found too;
    // restoreClaims can leave one behind, as it drops an id without touching the history. A strict
    // comparison would report such a LAG as full.
    if (last.time() <= oldestRelease) {
      oldest = id;
      oldestRelease = last.time();
    }
  }
  return oldest;
}

void assignId(Status& sysStatus, LagStatus& lag, Umbric::IntfId port) {
  const auto history = sysStatus.lagMemberIdLastAssignedPortIs(lag.intfId());
  const U16 usableIds = usableMemberIds(sysStatus);
  LagMemberId id = formerId(*history, port, usableIds);
  if (id.isNull()) id = freeId(lag, *history, usableIds);
  if (id.isNull()) {
    ZYL_TRACE(lagTraceHandle(), 3,
              "Member {} can not be added to {}. No HW member ID available for this LAG.", port,
              lag.intfId());
    // The claim that the caller recorded stays in place, so a port can be claimed by a LAG and
    // hold no id in it. releaseId allows for that.
    Zyl::log(LAG_MEMBER_HW_LIMIT_EXCEEDED, port, lag.intfId(), maxMembersPerLag(sysStatus));
    return;
  }
  ZYL_TRACE(lagTraceHandle(), 3, "Member {} added to {} and assigned id {}", port, lag.intfId(),
            id);
  lag.memberIdIs(port, id);
  // endOfTime marks the id as held, until releaseId puts the time of release in its place.
  history->memberToPortIs(id, {Zyl::endOfTime, port});
}

void releaseId(Status& sysStatus, LagStatus& lag, Umbric::IntfId port) {
  const LagMemberId id = lag.memberIdDel(port);
  if (id.isNull()) {
    ZYL_TRACE(lagTraceHandle(), 3,
              "Member {} removed from {}.  It did not have a valid hardware ID, possibily due to a "
              "previous membership overflow.",
              port, lag.intfId());
    Zyl::log(LAG_MEMBER_NO_HW_ID, port, lag.intfId());
    return;
  }
  ZYL_TRACE(lagTraceHandle(), 3, "Member {} removed from {} id {} released", port, lag.intfId(),
            id);
  if (const auto history = sysStatus.lagMemberIdLastAssignedPort(lag.intfId())) {
    // The port is written back along with the time, because formerId searches for it. With an
    // empty port, freeId would take the id for one that was never used.
    history->memberToPortIs(id, {Zyl::now(), history->memberToPort(id).intfId()});
  }
}

}  // namespace

// Moves only the id. The claims are kept by claim() and giveUpClaim(), which call this when a port
// gains or loses its sole claimant.
void BridgingSm::doAddOrRemoveLagMember(Umbric::IntfId lag, Umbric::IntfId port, bool add) {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", lag);
  const auto stored = lagStatusOf(lag);
  if (!stored) {
    ZYL_TRACE(lagTraceHandle(), 0, "doAddOrRemoveLagMember hwLs for {} became invalid while {}{}",
              lag, add ? "adding " : "deleting ", port);
  } else if (add) {
    assignId(*sysStatus(), *stored, port);
  } else {
    releaseId(*sysStatus(), *stored, port);
  }
}

}  // namespace Hardware::Sand
