#pragma once

#include "zyl/Map.h"
#include "zyl/Text.h"

// The steps that the generated mutators are made of.

namespace Zyl {

/// False when the attribute already holds an equal value.
template <class T>
bool assign(T& attribute, const T& value) {
  if (attribute == value) return false;
  attribute = value;
  return true;
}

template <class T>
bool assign(Link<T>& attribute, const Ptr<T>& target) {
  if (attribute.lock() == target) return false;
  attribute = target;
  return true;
}

template <class T>
void requirePresent(const Ptr<T>& argument, std::string_view type, std::string_view attribute) {
  if (!argument) throwNullParameter(type, attribute);
}

/// Refuses to give a keyed child, already there, another value for a fixed argument.
template <class T>
void requireSame(std::string_view attribute, const T& wanted, const T& current) {
  if (wanted != current) throwNameInUse(attribute, valueToStrep(wanted), valueToStrep(current));
}

/// Passes a flag on to a child or watcher, or to each of a collection.
template <class T>
void forward(const Ptr<T>& child, void (PtrInterface::*flagIs)(bool), bool flag) {
  if (child) (*child.*flagIs)(flag);
}

template <class Key, class T>
void forward(const RbTreeMap<Key, Ptr<T>>& children, void (PtrInterface::*flagIs)(bool),
             bool flag) {
  for (const auto& [key, child] : children.entries()) forward(child, flagIs, flag);
}

}  // namespace Zyl
