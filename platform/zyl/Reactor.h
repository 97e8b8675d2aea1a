#pragma once

#include "zyl/Entity.h"

namespace Zyl {

/// The watcher through which an `Owner` follows one input. It is a member of its owner and
/// watches nothing while the input is absent.
template <class Owner, class Notifiee>
class Reactor : public Notifiee {
 public:
  explicit Reactor(Owner* owner) : owner_(owner) {}

  void hasNotificationActiveIs(bool active) { this->isRegisteredNotifieeIs(active && !zombie_); }

  void zylDoZombieReactors(bool zombie) {
    zombie_ = zombie;
    hasNotificationActiveIs(true);
  }

  /// Runs the owner's handlers in turn, for as long as the reactor has an input and is not flagged
  /// for deletion. A handler may delete its own machine, so the owner is held meanwhile.
  template <class... Handlers>
  void react(Handlers... handlers) {
    const Ptr<Owner> owner(owner_);
    ((!zombie_ && this->entity() ? void(handlers(*owner)) : void()), ...);
  }

 private:
  bool zombie_ = false;
  Owner* owner_;
};

}  // namespace Zyl
