#pragma once

#include "zyl/Entity.h"
#include "zyl/Generic.h"

// The host has none of the agent's headers: it reaches the agent's types through the registry.

namespace Host {

template <class T>
Zyl::GenericIf byName(const Zyl::Ptr<T>& object) {
  return Zyl::toValue(object);
}

/// Creates an entity of one of the agent's types.
inline Zyl::Ptr<Zyl::Entity> createEntity(const Zyl::String& type, const Zyl::Name& name) {
  return Zyl::GenericIf::create("Hardware::Sand::" + type, name).as<Zyl::Ptr<Zyl::Entity>>();
}

}  // namespace Host
