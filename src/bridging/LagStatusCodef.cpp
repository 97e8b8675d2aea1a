/*
 * Copies LagStatus objects from the Sand status to an output directory, in slices of limited time.
 * handleLagStatus only notes in one of two backlogs that a LAG needs work, and processBacklog
 * later drains the deletions and then the creations. Each step reads the input anew, so the
 * backlog that holds a LAG settles when it is looked at, not what becomes of it. A LAG is in one
 * backlog at most. Those found at the start are marked as init LAGs until they have been published
 * once.
 */
#include <optional>

#include "bridging/LagStatusCodef.gen.h"
#include "bridging/Traces.h"
#include "entities/SandLag.gen.h"
#include "types/LagStatusDir.gen.h"
#include "zyl/Attributes.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

using Backlog = Zyl::RbTreeMap<Umbric::IntfId, bool>;

/// The work of one turn on the event loop.
class Slice {
 public:
  explicit Slice(double endTime) : endTime_(endTime) {}

  U64 units() const { return units_; }

  /// Takes items from `from` on, round the backlog, until it is empty or the time is up. Gives the
  /// item at which it paused. A slice that has done nothing yet does not pause.
  template <class Take>
  std::optional<Umbric::IntfId> drain(const Backlog& backlog, Umbric::IntfId from, Take take) {
    const auto& entries = backlog.entries();
    // `take` must remove its item from the backlog, or the loop would not advance. For a backlog
    // of 2, 5 and 9 and a start at 5, the order is 5, 9, 2.
    for (Umbric::IntfId lag = from; !entries.empty();) {
      const auto next = entries.lower_bound(lag);
      lag = (next == entries.end() ? entries.begin() : next)->first;
      // units_ counts over the whole slice, so after deletions that did work the creations may
      // pause at their very first item.
      if (units_ != 0 && Zyl::now() >= endTime_) {
        ZYL_TRACE(lagTraceHandle(), 7, "Pausing backlog processing at {}", lag);
        return lag;
      }
      ZYL_TRACE(lagTraceHandle(), 8, "backlog processing {}", lag);
      units_ += take(lag);
    }
    return std::nullopt;
  }

 private:
  double endTime_;
  U64 units_ = 0;
};

}  // namespace

void LagStatusCollectionCodef::handleInitialized() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  ZYL_INVARIANT(!initialized());
  Zyl::requirePresent(clock(), zylTypeName, "clock");
  // Set before the loops, because handleLagStatus ignores calls until then.
  initializedIs(true);
  for (const auto& [lag, status] : sandStatus()->lagStatusIterator()) {
    // The mark has to come first. Without it, handleLagStatus would take a LAG whose object is
    // already in the output for finished, and would not queue it.
    initLagIs(status);
    handleLagStatus(lag);
  }
  // The directory may have outlived an earlier copier with work left.
  for (const auto& [lag, _] : lagStatusOutDir()->lagStatusIterator()) {
    if (!sandStatus()->lagStatusHas(lag)) handleLagStatus(lag);
  }
  ZYL_TRACE(lagTraceHandle(), 8, "Marked {} lags as init lags", initLagCount());
}

void LagStatusCollectionCodef::handleLagStatus(Umbric::IntfId intfId) {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8, " for {}", intfId);
  if (!initialized() || !sandStatus()) return;
  updatesSeenInc(1);
  const auto in = sandStatus()->lagStatus(intfId);
  // The two are also equal when both are absent: a LAG that was created and deleted before its
  // turn just leaves the backlog. An init LAG is excepted, as it has to be published even if the
  // output already holds the same object.
  if (!initLagHas(intfId) && in == lagStatusOutDir()->lagStatus(intfId)) {
    ZYL_TRACE(lagTraceHandle(), 8, "Deleting {} from backlog", intfId);
    creationBacklogDel(intfId);
    deletionBacklogDel(intfId);
    return;
  }
  // A LAG that is already queued stays where it is, since takeDeletion and takeCreation look at
  // the input themselves. This also keeps it out of the second backlog.
  if (!creationBacklog(intfId) && !deletionBacklog(intfId)) {
    ZYL_TRACE(lagTraceHandle(), 8, "Adding {} to backlog", intfId);
    in ? creationBacklogIs(intfId, true) : deletionBacklogIs(intfId, true);
  } else if (initLagHas(intfId)) {
    ZYL_TRACE(lagTraceHandle(), 8, "Got a delete for {} before backlog processed lag after restart",
              intfId);
  } else if (in) {
    ZYL_TRACE(lagTraceHandle(), 8, "Got a create for {} before backlog processed the delete",
              intfId);
  } else {
    ZYL_TRACE(lagTraceHandle(), 8,
              "Got a delete for {} before backlog processed previous delete and create", intfId);
  }
  zylClock().timeMinIs(0.0);
}

U64 LagStatusCollectionCodef::backlogSize() const {
  // No LAG counts twice, as none is in both backlogs.
  return U64{deletionBacklogCount()} + creationBacklogCount();
}

U64 LagStatusCollectionCodef::processBacklog(double startTime) {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  if (!initialized() || !sandStatus()) return 0;
  Slice slice(startTime + backlogQuantum());
  const auto deletion = [&](Umbric::IntfId lag) { return takeDeletion(lag); };
  const auto creation = [&](Umbric::IntfId lag) { return takeCreation(lag); };
  // Creations start only when no deletion is left. A pause stores the item from which the next
  // turn goes on; should that LAG leave the backlog meanwhile, drain continues with the next one
  // in order.
  if (const auto paused = slice.drain(deletionBacklog_, deletionBookmark(), deletion)) {
    deletionBookmarkIs(*paused);
  } else if (const auto paused = slice.drain(creationBacklog_, creationBookmark(), creation)) {
    creationBookmarkIs(*paused);
  }
  return slice.units();
}

// Each step gives the units of work that it did.

U64 LagStatusCollectionCodef::takeDeletion(Umbric::IntfId lag) {
  deletionBacklogDel(lag);
  const auto in = sandStatus()->lagStatus(lag);
  if (!in) return withdraw(lag);
  const U64 units = dropStaleEntry(in);
  // The LAG came back while its deletion waited. It is queued and not published here, so that it
  // too waits until the deletions are through.
  creationBacklogIs(lag, true);
  return units;
}

U64 LagStatusCollectionCodef::takeCreation(Umbric::IntfId lag) {
  creationBacklogDel(lag);
  const auto in = sandStatus()->lagStatus(lag);
  if (!in) return withdraw(lag);
  const U64 units = dropStaleEntry(in);
  ZYL_TRACE(lagTraceHandle(), 8, "Adding {} to output", lag);
  publish(in);
  return units + 1;
}

U64 LagStatusCollectionCodef::withdraw(Umbric::IntfId lag) {
  // One unit stands for the final deletion. An init LAG adds one for its publication, and one more
  // if another object had to leave the output first, which makes 3 at most.
  U64 units = 1;
  // The readers must see a LAG from before the start once, to undo what it left in the hardware.
  if (const auto old = initLag(lag)) {
    // Has to precede publish, which clears the init mark that the invariant in dropStaleEntry may
    // depend on.
    units += dropStaleEntry(old) + 1;
    ZYL_TRACE(lagTraceHandle(), 8, "Adding init lag {} to output", lag);
    publish(old);
  }
  ZYL_TRACE(lagTraceHandle(), 8, "Deleting {} from output", lag);
  lagStatusOutDir()->lagStatusDel(lag);
  deletionsProcessedInc(1);
  return units;
}

/// The readers cannot follow an object that is replaced in place.
U64 LagStatusCollectionCodef::dropStaleEntry(const Zyl::Ptr<LagStatus>& current) {
  const Umbric::IntfId lag = current->intfId();
  const auto out = lagStatusOutDir()->lagStatus(lag);
  ZYL_INVARIANT(out != current || initLagHas(lag),
                "in->lagStatus( intfId ) != out->lagStatus( intfId )");
  // An init LAG can be in the output as the same object already. It stays there, and publish sets
  // it again.
  if (!out || out == current) return 0;
  ZYL_TRACE(lagTraceHandle(), 8, "Deleting {} from output (stale)", lag);
  lagStatusOutDir()->lagStatusDel(lag);
  deletionsProcessedInc(1);
  return 1;
}

void LagStatusCollectionCodef::publish(const Zyl::Ptr<LagStatus>& status) {
  lagStatusOutDir()->lagStatusIs(status);
  // From here on the LAG is an ordinary one, which handleLagStatus skips when input and output
  // agree.
  initLagDel(status->intfId());
  creationsProcessedInc(1);
}

/// Either phase removes a stale entry, so either backlog will do.
bool LagStatusCollectionCodef::isQueuedOnce(Umbric::IntfId lag) const {
  return creationBacklog(lag) != deletionBacklog(lag);
}

void LagStatusCollectionCodef::doVerify() {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  if (!sandStatus()) return;
  Zyl::verificationPass([&] {
    for (const auto& [lag, in] : sandStatus()->lagStatusIterator()) {
      if (lagStatusOutDir()->lagStatusHas(lag)) continue;
      // A LAG waits for deletion only while the output still has its old entry, so one that the
      // output lacks must be among the creations.
      ZYL_VERIFY(creationBacklog(lag) && !deletionBacklog(lag),
                 "creationBacklog( intfId ) && !deletionBacklog( intfId )");
    }
    for (const auto& [lag, out] : lagStatusOutDir()->lagStatusIterator()) {
      // An output entry may differ from the input, or have no input left, only while its LAG is
      // queued.
      ZYL_VERIFY(out == sandStatus()->lagStatus(lag) || isQueuedOnce(lag),
                 "!creationBacklog( intfId ) && deletionBacklog( intfId )");
    }
  });
}

}  // namespace Hardware::Sand
