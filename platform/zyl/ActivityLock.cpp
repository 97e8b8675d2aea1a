/*
 * Wraps an error-checking pthread mutex in scope guards, one taking the lock for a scope and one
 * giving it up. Both report failures by exception, using the error numbers that the mutex returns.
 */
#include "zyl/ActivityLock.h"

#include <cerrno>
#include <exception>

#include "zyl/Exception.h"

namespace Zyl {

ActivityLock::ActivityLock() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // With this type, relocking by the holder returns EDEADLK instead of hanging, which is what lets
  // anchors nest.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
  pthread_mutex_init(&mutex_, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

ActivityLock& ActivityUnlockAnchor::lock() {
  static ActivityLock instance;
  return instance;
}

ActivityLockAnchor::ActivityLockAnchor() {
  const int error = ActivityUnlockAnchor::lock().lock();
  if (error != 0 && error != EDEADLK) throw ErrnoException(error, "Failed to grab lock");
  // False for a nested anchor, so only the one that really took the lock releases it.
  taken_ = error == 0;
}

ActivityLockAnchor::~ActivityLockAnchor() {
  if (taken_) ActivityUnlockAnchor::lock().unlock();
}

UnlockAnchor::UnlockAnchor(ActivityLock& lock)
    : lock_(lock), exceptionsAtEntry_(std::uncaught_exceptions()) {
  // Checked before unlocking: a throw here leaves the lock held, and no destructor will run to
  // retake it.
  if (!lock.releasable()) {
    throw InternalException("Lock Protocol exception -- unlocking an unreleasable lock");
  }
  if (const int error = lock.unlock()) throw ErrnoException(error, "Failed to release the lock");
}

UnlockAnchor::~UnlockAnchor() noexcept(false) {
  // Retaken even during unwinding, since the code outside this scope expects to hold it.
  const int error = lock_.lock();
  // A second exception would end the process; the one under way says more.
  if (error == 0 || std::uncaught_exceptions() > exceptionsAtEntry_) return;
  if (error == EDEADLK) {
    throw InternalException("Lock was already grabbed in UnlockAnchor destructor!");
  }
  throw ErrnoException(error, "Failed to grab lock");
}

}  // namespace Zyl
