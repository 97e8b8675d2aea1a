/*
 * Keeps an entity's watchers in a doubly linked list threaded through the watchers themselves, and
 * delivers notifications along it. Callbacks may add, remove or destroy watchers, so each running
 * delivery is reachable from the entity and is corrected whenever a watcher leaves. An exception
 * from a callback goes to its watcher first and otherwise to the journal, so the remaining
 * watchers are still told.
 */
#include "zyl/Entity.h"

#include "zyl/Generic.h"
#include "zyl/Invariant.h"

namespace Zyl {

/// The watchers that one notification has yet to reach: a snapshot of the list without a copy.
/// Newcomers join behind `last`, and a watcher that leaves takes itself out of every delivery.
struct Entity::Delivery {
  // `next` is fixed before the callback runs, so the current watcher may vanish meanwhile. With A
  // and B listed, a C that joins during A's callback is not reached, because `next` becomes null
  // once B, the `last`, is current.
  bool advance() {
    current = next;
    if (current) next = current == last ? nullptr : current->next_;
    return current != nullptr;
  }

  void forget(const NotifieeConst& watcher) {
    if (current == &watcher) current = nullptr;
    // Must come before `last` is moved back. If A is current and B, both next and last, leaves,
    // `next` becomes null and `last` becomes A; otherwise the walk would run on to newcomers
    // behind B.
    if (next == &watcher) next = next == last ? nullptr : watcher.next_;
    if (last == &watcher) last = watcher.previous_;
    if (outer) outer->forget(watcher);
  }

  NotifieeConst* current = nullptr;
  NotifieeConst* next;
  NotifieeConst* last;
  Delivery* outer;
};

Entity::NotifieeConst::~NotifieeConst() { leave(); }

Name Entity::NotifieeConst::name() const { return entity_ ? entity_->name() : Name(); }

void Entity::NotifieeConst::isRegisteredNotifieeIs(bool registered) {
  if (registered == registered_) return;
  // `leave` must see the old flag and `join` the new one, as both do nothing for an unregistered
  // watcher.
  leave();
  registered_ = registered;
  join();
}

void Entity::NotifieeConst::entityIs(PtrConst<Entity> entity) {
  if (entity == entity_) return;
  leave();
  // The old reference moves into the parameter, so the old entity is not released before the
  // watcher has joined the new one.
  std::swap(entity, entity_);
  join();
}

void Entity::NotifieeConst::onNotificationException(AttributeId id) {
  // Passing null goes straight to the journal; passing this watcher would call back here
  // endlessly.
  entity_->handleCallbackException(nullptr, id);
}

void Entity::NotifieeConst::join() {
  if (!entity_ || !registered_) return;
  previous_ = std::exchange(entity_->lastWatcher_, this);
  next_ = nullptr;
  (previous_ ? previous_->next_ : entity_->firstWatcher_) = this;
}

void Entity::NotifieeConst::leave() {
  if (!entity_ || !registered_) return;
  if (entity_->delivery_) entity_->delivery_->forget(*this);
  (previous_ ? previous_->next_ : entity_->firstWatcher_) = next_;
  (next_ ? next_->previous_ : entity_->lastWatcher_) = previous_;
}

void Entity::tellSeveral(AttributeId id, void* callback, void (*run)(void*, NotifieeConst&)) const {
  // Lives on the stack and links to the delivery it interrupts, if a callback set off this one.
  // The caller must hold a reference to the entity, whose `delivery_` is written again after the
  // last callback.
  Delivery delivery{.next = firstWatcher_, .last = lastWatcher_, .outer = delivery_};
  delivery_ = &delivery;
  while (delivery.advance()) {
    try {
      run(callback, *delivery.current);
    } catch (...) {
      handleCallbackException(delivery.current, id);
    }
  }
  delivery_ = delivery.outer;
}

const Type& Entity::zylType() {
  static constexpr Operation operations[] = {
      {"name", "", Access::reads,
       [](const Call& call) { return toValue(call.self<Entity>().name()); }},
      {"parent", "", Access::reads,
       [](const Call& call) { return call.related(toValue(call.self<Entity>().parent())); }},
      {"attributeString", "id", Access::reads, [](const Call& call) {
         return toValue(call.self<Entity>().attributeString(call.get<AttributeId>(0)));
       }}};
  static constexpr Type type{
      .name = zylTypeName, .base = PtrInterface::zylType, .operations = operations};
  return type;
}

String Entity::attributeString(AttributeId id) const {
  switch (id) {
    case nameId:
      return "name";
    case parentId:
      return "parent";
    case zeroReferencesId:
      return "zeroReferences";
    case isNondestructingId:
      return "isNondestructing";
    default:
      return String(fwkType().attributeName(id).value_or("unknown"));
  }
}

void Entity::isNondestructingIs(bool nondestructing) {
  if (nondestructing == isNondestructing()) return;
  // Stored before the watchers are told, so they read the new value.
  PtrInterface::isNondestructingIs(nondestructing);
  tell<NotifieeConst>(isNondestructingId, [](auto& watcher) { watcher.onIsNondestructing(); });
}

void Entity::zeroReferencesIs(bool) {
  tell<NotifieeConst>(zeroReferencesId, [](auto& watcher) { watcher.onZeroReferences(); });
}

void Entity::adopt(Entity& child, AttributeId id) {
  // A plain pointer that does not keep the parent alive, hence the need to disown.
  child.parent_ = this;
  child.parentAttrId_ = id;
}

void Entity::disown(Entity& child) {
  child.parent_ = nullptr;
  child.parentAttrId_ = 0;
}

void Entity::handleCallbackException(NotifieeConst* watcher, AttributeId id) const noexcept {
  if (!watcher) {
    reportEscapedException(format("watcher of {}::{}", fwkType().name, attributeString(id)));
    return;
  }
  try {
    watcher->onNotificationException(id);
  } catch (...) {
    // Reports the exception the watcher's handler threw, not the first one. The null watcher ends
    // the recursion after one step.
    handleCallbackException(nullptr, id);
  }
}

}  // namespace Zyl
