#pragma once

#include <pthread.h>

namespace Zyl {

/// The event loop's lock. Its thread holds it whenever agent code runs.
class ActivityLock {
 public:
  ActivityLock();
  ActivityLock(const ActivityLock&) = delete;

  /// Both return an error number: EDEADLK when this thread holds it, EPERM when it does not.
  int lock() { return pthread_mutex_lock(&mutex_); }
  int unlock() { return pthread_mutex_unlock(&mutex_); }

  /// Whether agent code may give the lock up for a while.
  bool releasable() const { return releasable_; }
  void releasableIs(bool releasable) { releasable_ = releasable; }

 private:
  pthread_mutex_t mutex_;
  bool releasable_ = true;
};

/// Holds the activity lock for a scope, unless this thread holds it already.
class ActivityLockAnchor {
 public:
  ActivityLockAnchor();
  ActivityLockAnchor(const ActivityLockAnchor&) = delete;
  ~ActivityLockAnchor();

 private:
  bool taken_;
};

/// Gives a held lock up for a scope, and takes it back however the scope is left.
class UnlockAnchor {
 public:
  explicit UnlockAnchor(ActivityLock& lock);
  UnlockAnchor(const UnlockAnchor&) = delete;
  ~UnlockAnchor() noexcept(false);

 private:
  ActivityLock& lock_;
  int exceptionsAtEntry_;
};

class ActivityUnlockAnchor : public UnlockAnchor {
 public:
  ActivityUnlockAnchor() : UnlockAnchor(lock()) {}
  static ActivityLock& lock();
};

}  // namespace Zyl
