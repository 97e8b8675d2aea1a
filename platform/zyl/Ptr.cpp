/*
 * Runs the life of a counted object, from its start to the teardown that follows the release of
 * its last reference. `destroy` flags the object as a zombie, runs the stop handlers if the start
 * finished, removes the children, empties the anchor shared with links and deletes the object, in
 * that order. Activity and zombie changes are forwarded only when the flag really changes.
 */
#include "zyl/Ptr.h"

#include "zyl/Generic.h"
#include "zyl/Invariant.h"

namespace Zyl {

const Type& PtrInterface::zylType() {
  static constexpr Operation operations[] = {
      {"hasNotificationActive", "", Access::reads,
       [](const Call& call) { return toValue(call.self<PtrInterface>().hasNotificationActive()); }},
      {"hasNotificationActiveIs", "active", Access::writes,
       [](const Call& call) {
         call.self<PtrInterface>().hasNotificationActiveIs(call.get<bool>(0));
         return Value();
       }},
      // An object that is bound to an activity has an attribute of this name instead.
      {"zylFwkActivity", "", Access::reads, [](const Call&) { return Value(); }},
      {"zylDoZombieReactors", "zombie", Access::writes, [](const Call& call) {
         call.self<PtrInterface>().zylDoZombieReactors(call.get<bool>(0));
         return Value();
       }}};
  static constexpr Type type{.name = "Zyl::PtrInterface", .operations = operations};
  return type;
}

void PtrInterface::hasNotificationActiveIs(bool active) {
  if (active == notificationActive_) return;
  notificationActive_ = active;
  forwardNotificationActive(active);
}

void PtrInterface::zylDoZombieReactors(bool zombie) {
  if (zombie == zombie_) return;
  forwardZombie(zombie);
  zombie_ = zombie;
}

void PtrInterface::start() {
  onStart();
  // Set only after `onStart` returns: if a start handler throws, `destroy` leaves out `onStop`,
  // and notifications stay off.
  started_ = true;
  hasNotificationActiveIs(true);
}

void PtrInterface::destroy() noexcept {
  if (nondestructing_) {
    zeroReferencesIs(true);
    return;
  }
  // The teardown's own reference keeps its handlers' passing ones from destroying us again.
  references_ = 1;
  zylDoZombieReactors(true);
  try {
    if (started_) onStop();
  } catch (...) {
    reportEscapedException(format("teardown of {}", fwkType().name));
  }
  // A separate try, so that children are removed even when `onStop` threw. Nothing may escape,
  // since `destroy` is noexcept.
  try {
    removeChildren();
  } catch (...) {
    reportEscapedException(format("teardown of {}", fwkType().name));
  }
  ZYL_INVARIANT(references_ == 1, "no reference is taken to an object being torn down");
  // Links may outlive the object and keep the anchor allocated, so the target is cleared before
  // the object's own share is given up.
  if (anchor_) anchor_->target = nullptr;
  releaseAnchor(anchor_);
  delete this;
}

PtrInterface::Anchor* PtrInterface::acquireAnchor() {
  // The first reference is the object's own, so the first link brings the count to 2.
  if (!anchor_) anchor_ = new Anchor{.references = 1, .target = this};
  ++anchor_->references;
  return anchor_;
}

void PtrInterface::releaseAnchor(Anchor* anchor) noexcept {
  if (anchor && --anchor->references == 0) delete anchor;
}

}  // namespace Zyl
