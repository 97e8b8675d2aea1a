#pragma once

#include "zyl/Ptr.h"

namespace Zyl {

/// A named object whose attributes can be watched.
class Entity : public PtrInterface {
  class Delivery;

 public:
  static constexpr AttributeId nameId = 1;
  static constexpr AttributeId parentId = 2;
  static constexpr AttributeId zeroReferencesId = 5;
  static constexpr AttributeId isNondestructingId = 6;

  /// A watcher. It holds a reference to its entity and hears of it while registered, which it is
  /// from the start.
  class NotifieeConst {
   public:
    NotifieeConst() = default;
    NotifieeConst(const NotifieeConst&) = delete;
    NotifieeConst& operator=(const NotifieeConst&) = delete;
    virtual ~NotifieeConst();

    /// The watched entity's name; empty when there is none.
    Name name() const;

    bool isRegisteredNotifiee() const { return registered_; }
    void isRegisteredNotifieeIs(bool registered);

    virtual void onIsNondestructing() {}
    virtual void onZeroReferences() {}

    /// Called while the exception of one of this watcher's callbacks is being handled.
    virtual void onNotificationException(AttributeId id);

   protected:
    const PtrConst<Entity>& entity() const { return entity_; }
    void entityIs(PtrConst<Entity> entity);

   private:
    friend class Entity;

    void join();
    void leave();

    PtrConst<Entity> entity_;
    NotifieeConst* previous_ = nullptr;
    NotifieeConst* next_ = nullptr;
    bool registered_ = true;
  };

  static constexpr const char* zylTypeName = "Zyl::Entity";
  static const Type& zylType();

  const Name& name() const { return name_; }
  Ptr<Entity> parent() const { return parent_; }
  AttributeId parentAttrId() const { return parentAttrId_; }

  /// The name of an attribute or operation of this entity, or "unknown".
  String attributeString(AttributeId id) const;

  void isNondestructingIs(bool nondestructing) override;
  void zeroReferencesIs(bool) override;

 protected:
  explicit Entity(Name name) : name_(std::move(name)) {}

  /// A parent disowns every child before it lets go of it.
  void adopt(Entity& child, AttributeId id);
  static void disown(Entity& child);

  /// Runs `callback` on every watcher registered now, in the order of registration.
  template <class Watcher, class Callback>
  void tell(AttributeId id, Callback callback) const;

 private:
  void handleCallbackException(NotifieeConst* watcher, AttributeId id) const noexcept;

  Name name_;
  Entity* parent_ = nullptr;
  mutable NotifieeConst* firstWatcher_ = nullptr;
  mutable NotifieeConst* lastWatcher_ = nullptr;
  mutable Delivery* delivery_ = nullptr;
  AttributeId parentAttrId_ = 0;
};

/// The watchers that one notification has yet to reach: a snapshot of the list without a copy.
/// Newcomers join behind `last`, and a watcher that leaves takes itself out of every delivery.
class Entity::Delivery {
 public:
  explicit Delivery(const Entity& entity)
      : next_(entity.firstWatcher_),
        last_(entity.lastWatcher_),
        outer_(std::exchange(entity.delivery_, this)),
        entity_(&entity) {}
  Delivery(const Delivery&) = delete;
  ~Delivery() { entity_->delivery_ = outer_; }

  NotifieeConst* advance() {
    current_ = next_;
    if (current_) next_ = current_ == last_ ? nullptr : current_->next_;
    return current_;
  }

  /// Null when the watcher left during its own callback.
  NotifieeConst* current() const { return current_; }

  void forget(const NotifieeConst& watcher);

 private:
  NotifieeConst* current_ = nullptr;
  NotifieeConst* next_;
  NotifieeConst* last_;
  Delivery* outer_;
  PtrConst<Entity> entity_;  // A callback may drop every other reference.
};

template <class Watcher, class Callback>
void Entity::tell(AttributeId id, Callback callback) const {
  if (!firstWatcher_) return;
  Delivery delivery(*this);
  while (NotifieeConst* watcher = delivery.advance()) {
    try {
      callback(static_cast<Watcher&>(*watcher));
    } catch (...) {
      handleCallbackException(delivery.current(), id);
    }
  }
}

/// Gives a watcher base the type of its entity; `T` is const for a watcher that only reads.
template <class T, class Base>
class NotifieeOf : public Base {
 public:
  Ptr<T> notifier() const { return uncheckedCast<T>(this->entity()); }
  void notifierIs(const Ptr<T>& entity) { this->entityIs(uncheckedCast<const Entity>(entity)); }
};

}  // namespace Zyl
