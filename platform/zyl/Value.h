/*
 * Converts between C++ types and the one Value type that calls by name pass around. toValue picks
 * a variant alternative from the static type, and as<T>() goes the opposite way, checking kind and
 * range and raising on a mismatch. Composite values are copied into a Box so that they can travel
 * as objects beside entities and machines. Constness is kept as a flag on the way in and checked
 * on the way out.
 */
#pragma once

#include <variant>
#include <vector>

#include "zyl/Text.h"
#include "zyl/Type.h"

namespace Zyl {

/// An argument or a result of a call by name.
class Value {
 public:
  /// An entity, a machine, or a composite value in its `Box`.
  struct Object {
    Ptr<PtrInterface> pointer;
    // Belongs to this handle and not to the object, so another Value may still give write access
    // to the same object.
    bool readOnly = false;
  };
  using List = std::vector<Value>;
  /// `U64` only holds what `S64` cannot.
  using Content = std::variant<std::monostate, bool, S64, U64, double, String, Object, List>;

  // Out of line, since every generated operation makes and drops values.
  Value();
  explicit Value(Content content);
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(Value) noexcept;
  ~Value();

  const Content& content() const { return content_; }
  // Null for other content. The pointer leads into this value, so an assignment to the value
  // invalidates it.
  const Object* object() const { return std::get_if<Object>(&content_); }
  // Index 0 is std::monostate, which must therefore stay first in Content.
  bool isNone() const { return content_.index() == 0; }

  /// The same object, through which nothing can be written.
  Value readOnly() const;

  /// Objects by identity, composite values by their fields.
  bool operator==(const Value& other) const;
  String strep() const;

  /// Raises when the value is no `T`, or out of its range.
  template <class T>
  T as() const;

 private:
  bool boolean() const;
  S64 integer(S64 lowest, S64 highest) const;
  U64 unsignedInteger() const;
  double real() const;
  const String& string() const;
  S64 enumerator(const Enumeration& enumeration) const;
  // The unnamed parameter is always null. It lets the compiler deduce the pointee T from the Ptr
  // type that as() was asked for.
  template <class T>
  Ptr<T> reference(Ptr<T>*) const;
  // Being noreturn, it can end an accessor that has no value to return.
  [[noreturn]] void expected(std::string_view what) const;

  Content content_;
};

[[noreturn]] void throwConstInstance();

// Hides the boxed type, so that Value.cpp can compare and print composite values without knowing
// it.
class BoxBase : public PtrInterface {
 public:
  virtual bool equals(const BoxBase& other) const = 0;
  virtual String strep() const = 0;
};

/// Lets a copy of a composite value travel as an object.
template <class T>
class Box final : public BoxBase {
 public:
  explicit Box(const T& original) : value(original) {}

  const Type& fwkType() const override { return T::zylType(); }
  bool equals(const BoxBase& other) const override {
    // The descriptors are compared by address, so each type needs exactly one. This test must come
    // first, since it is what makes the cast valid.
    return &other.fwkType() == &fwkType() && static_cast<const Box&>(other).value == value;
  }
  String strep() const override { return valueToStrep(value); }

  T value;
};

// A null pointer becomes None, which reference() turns back into null. A pointer to const yields a
// read-only object.
template <class T>
Value toValue(const Ptr<T>& pointer) {
  if (!pointer) return Value();
  return Value(Value::Object{uncheckedCast<PtrInterface>(pointer), std::is_const_v<T>});
}

// More specialized than the overload for a single value, so it wins for vectors, nested ones
// included.
template <class T>
Value toValue(const std::vector<T>& elements);

template <class T>
Value toValue(const T& value) {
  if constexpr (std::is_same_v<T, Value>) {
    return value;
  } else if constexpr (std::is_null_pointer_v<T>) {
    return Value();
  } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double>) {
    // bool also counts as an integral type, so it must be caught before the next branch, or true
    // would become the integer 1.
    return Value(value);
  } else if constexpr (std::is_integral_v<T>) {
    // Keeps one form per number: an unsigned 5 becomes S64, and 2^63 stays U64. Equality depends
    // on this, since it treats different alternatives as unequal.
    return std::in_range<S64>(value) ? Value(static_cast<S64>(value))
                                     : Value(static_cast<U64>(value));
  } else if constexpr (std::is_enum_v<T>) {
    return Value(static_cast<S64>(value));
  } else if constexpr (RangedValue<T>) {
    return toValue(value.value());
  } else if constexpr (CompositeValue<T>) {
    // Boxes a copy, so later changes to the original do not show in the Value.
    return toValue(Ptr<Box<T>>(new Box<T>(value)));
  } else {
    return Value(Zyl::text(value));
  }
}

template <class T>
Value toValue(const std::vector<T>& elements) {
  Value::List list;
  for (const T& element : elements) list.push_back(toValue(element));
  return Value(std::move(list));
}

/// The keys that a collection's iterator meets.
template <class Iterator>
Value keysOf(Iterator walk) {
  // The iterator is tested as a bool before each step, so an empty collection gives an empty list.
  Value::List keys;
  for (; walk; ++walk) keys.push_back(toValue(walk.key()));
  return Value(std::move(keys));
}

// The order of the branches matters: bool and U64 are integral too, and the general integral
// branch would read them as bounded S64 numbers.
template <class T>
T Value::as() const {
  if constexpr (std::is_same_v<T, Value>) {
    return *this;
  } else if constexpr (std::is_same_v<T, bool>) {
    return boolean();
  } else if constexpr (std::is_same_v<T, U64>) {
    return unsignedInteger();
  } else if constexpr (std::is_integral_v<T>) {
    // The limits of T are checked before the cast: for U8, 255 passes and 256 raises instead of
    // wrapping to 0.
    return static_cast<T>(integer(std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  } else if constexpr (std::is_same_v<T, double>) {
    return real();
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(enumerator(enumeration<T>()));
  } else if constexpr (RangedValue<T>) {
    // Read as S64 first, so that T's constructor sees the number before any narrowing.
    return T(as<S64>());
  } else if constexpr (CompositeValue<T>) {
    // Asks for exactly T's descriptor, which the boxes of T return. The static cast below relies
    // on it.
    if (!object() || &object()->pointer->fwkType() != &T::zylType()) expected(T::zylTypeName);
    return static_cast<const Box<T>&>(*object()->pointer).value;
  } else if constexpr (Reference<T>) {
    return reference(static_cast<T*>(nullptr));
  } else {
    return T(string());
  }
}

template <class T>
Ptr<T> Value::reference(Ptr<T>*) const {
  if (isNone()) return nullptr;
  // Content that is no object and an object of another type both end up null here, and so raise
  // the same error.
  const Ptr<T> typed = object() ? dynamicCast<T>(object()->pointer) : nullptr;
  if (!typed) expected(T::zylType().name);
  // Checked after the type, so a wrong type is reported first. A Ptr to const may be taken from a
  // read-only object.
  if (object()->readOnly && !std::is_const_v<T>) throwConstInstance();
  return typed;
}

}  // namespace Zyl
