#pragma once

#include "zyl/Ptr.h"

namespace Zyl {

/// A named object whose attributes can be watched.
class Entity : public PtrInterface {
  struct Delivery;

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
  void tellSeveral(AttributeId id, void* callback, void (*run)(void*, NotifieeConst&)) const;
  /// `watcher` is null when it left during its own callback.
  void handleCallbackException(NotifieeConst* watcher, AttributeId id) const noexcept;

  Name name_;
  Entity* parent_ = nullptr;
  mutable NotifieeConst* firstWatcher_ = nullptr;
  mutable NotifieeConst* lastWatcher_ = nullptr;
  mutable Delivery* delivery_ = nullptr;
  AttributeId parentAttrId_ = 0;
};

template <class Watcher, class Callback>
void Entity::tell(AttributeId id, Callback callback) const {
  NotifieeConst* const first = firstWatcher_;
  if (!first) return;
  const PtrConst<Entity> self(this);  // A callback may drop every other reference.
  if (first != lastWatcher_) {
    return tellSeveral(id, &callback, [](void* erased, NotifieeConst& watcher) {
      (*static_cast<Callback*>(erased))(static_cast<Watcher&>(watcher));
    });
  }
  // Most entities have a single watcher, which needs no bookkeeping.
  try {
    callback(static_cast<Watcher&>(*first));
  } catch (...) {
    handleCallbackException(first == firstWatcher_ ? first : nullptr, id);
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
