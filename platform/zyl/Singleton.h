#pragma once

#include "zyl/Entity.h"

namespace Zyl {

/// The one shared entity of a type, created at its first use.
Ptr<Entity> singletonNamed(const String& typeName);

/// Where that entity is kept; null until it is created.
const Ptr<Entity>& singletonSlot(const String& typeName);

template <class T>
Ptr<T> singleton() {
  static const Ptr<Entity>& slot = singletonSlot(T::zylTypeName);
  return uncheckedCast<T>(slot ? slot : singletonNamed(T::zylTypeName));
}

/// Lets go of every singleton, so that the next use finds a fresh one.
void singletonDelAll();

}  // namespace Zyl
