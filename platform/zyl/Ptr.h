#pragma once

#include <compare>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "zyl/Basics.h"

namespace Zyl {

struct Type;

/// The base of every counted object. All of them live on the event loop's thread.
class PtrInterface {
 public:
  PtrInterface(const PtrInterface&) = delete;
  PtrInterface& operator=(const PtrInterface&) = delete;

  static const Type& zylType();
  virtual const Type& fwkType() const = 0;

  /// Switches the object's reactors, watchers and child machines on or off.
  void hasNotificationActiveIs(bool active);
  bool hasNotificationActive() const { return notificationActive_; }

  /// Flags the object's reactors and watchers for deletion: they deliver nothing while flagged.
  void zylDoZombieReactors(bool zombie);
  bool isZombie() const { return zombie_; }

  /// A non-destructing object outlives its last reference and gets `zeroReferencesIs` instead.
  virtual void isNondestructingIs(bool nondestructing) { nondestructing_ = nondestructing; }
  bool isNondestructing() const { return nondestructing_; }
  virtual void zeroReferencesIs(bool) {}

 protected:
  PtrInterface() = default;
  virtual ~PtrInterface() = default;

  virtual void forwardNotificationActive(bool) {}
  virtual void forwardZombie(bool) {}

  /// Runs the start handlers. The object is counted by then, so they may hand it around.
  void start();
  virtual void onStart() {}

  /// Teardown comes before the destructors, so that handlers and children meet a whole object.
  /// `onStop` is left out when the start did not finish.
  virtual void onStop() {}
  virtual void removeChildren() {}

 private:
  template <class T>
  friend class Ptr;
  template <class T>
  friend class Link;

  /// What links share with their target, and keep when it goes.
  struct Anchor {
    U32 references;
    PtrInterface* target;
  };

  void acquire() noexcept { ++references_; }
  void release() noexcept {
    if (--references_ == 0) [[unlikely]] {
      destroy();
    }
  }
  void destroy() noexcept;
  Anchor* acquireAnchor();
  static void releaseAnchor(Anchor* anchor) noexcept;

  Anchor* anchor_ = nullptr;
  U32 references_ = 0;
  bool notificationActive_ = false;
  bool zombie_ = false;
  bool nondestructing_ = false;
  bool started_ = false;
};

/// A counted reference. `T` need only be complete where the pointer is dereferenced or made from
/// a plain one, which lets machines that refer to each other keep their headers apart.
template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}
  Ptr(T* object) : Ptr(Unchecked{}, const_cast<std::remove_const_t<T>*>(object)) {}
  Ptr(const Ptr& other) : Ptr(Unchecked{}, other.object_) {}
  Ptr(Ptr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ptr(const Ptr<U>& other)
      : Ptr(Unchecked{}, other.object_) {}
  ~Ptr() {
    if (object_) object_->release();
  }

  /// The old object is released last: its teardown already sees the new one here.
  Ptr& operator=(Ptr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  T* get() const { return static_cast<T*>(object_); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return object_ != nullptr; }

  /// The object as its base, which takes no knowledge of `T`.
  const PtrInterface* object() const { return object_; }

  template <class U>
  bool operator==(const Ptr<U>& other) const {
    return object_ == other.object_;
  }
  bool operator==(const PtrInterface* other) const { return object_ == other; }
  std::strong_ordering operator<=>(const Ptr& other) const {
    return std::compare_three_way()(object_, other.object_);
  }

 private:
  template <class U>
  friend class Ptr;
  template <class U>
  friend class Link;
  template <class To, class From>
  friend Ptr<To> uncheckedCast(const Ptr<From>&);

  struct Unchecked {};
  Ptr(Unchecked, PtrInterface* object) : object_(object) {
    if (object_) object_->acquire();
  }

  PtrInterface* object_ = nullptr;
};

template <class T>
using PtrConst = Ptr<const T>;

/// Null when the object is of another type.
template <class To, class From>
Ptr<To> dynamicCast(const Ptr<From>& from) {
  return dynamic_cast<To*>(from.get());
}

/// For the platform's own use, where the object's type is known from elsewhere.
template <class To, class From>
Ptr<To> uncheckedCast(const Ptr<From>& from) {
  return Ptr<To>(typename Ptr<To>::Unchecked{}, from.object_);
}

/// A reference that does not keep its target alive and reads null once the target is gone.
template <class T>
class Link {
 public:
  Link() = default;
  Link(const Ptr<T>& target) : anchor_(target ? target.object_->acquireAnchor() : nullptr) {}
  Link(const Link& other) : Link(other.lock()) {}
  ~Link() { PtrInterface::releaseAnchor(anchor_); }

  Link& operator=(Link other) noexcept {
    std::swap(anchor_, other.anchor_);
    return *this;
  }

  /// The target, kept alive for as long as the caller holds the result.
  Ptr<T> lock() const {
    return Ptr<T>(typename Ptr<T>::Unchecked{}, anchor_ ? anchor_->target : nullptr);
  }

 private:
  PtrInterface::Anchor* anchor_ = nullptr;
};

}  // namespace Zyl
