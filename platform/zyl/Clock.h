#pragma once

#include "zyl/Entity.h"

namespace Zyl {

/// Seconds on the event loop's clock.
double now();

/// A timer. The wake-up time belongs to the watcher, so one clock serves many.
class Clock : public Entity {
 public:
  class NotifieeConst : public NotifieeOf<const Clock, Entity::NotifieeConst> {
   public:
    ~NotifieeConst() override { timeMinIs(endOfTime); }

    /// `onTime` comes in the first loop pass at or after this time; `endOfTime` is idle.
    void timeMinIs(double time);
    double timeMin() const { return timeMin_; }

    /// The watcher is idle again when this is called.
    virtual void onTime() {}

   private:
    friend class ActivityManager;

    bool listening() const { return entity() && isRegisteredNotifiee(); }

    double timeMin_ = endOfTime;
    U64 ticket_ = 0;
  };
  using Notifiee = NotifieeOf<Clock, NotifieeConst>;

  static constexpr const char* zylTypeName = "Zyl::Clock";
  static const Type& zylType();
  const Type& fwkType() const override { return zylType(); }

  static Ptr<Clock> ClockIs(const Name& name);

 private:
  using Entity::Entity;
};

}  // namespace Zyl
