#pragma once

#include <compare>
#include <concepts>
#include <span>

#include "zyl/Exception.h"

namespace Zyl {

/// The base of a number whose type checks its range.
template <class T, class Number>
class Ranged {
 public:
  using RangedNumber = Number;

  constexpr Number value() const { return value_; }

  friend constexpr bool operator==(T a, T b) { return a.value_ == b.value_; }
  friend constexpr auto operator<=>(T a, T b) { return a.value_ <=> b.value_; }

 protected:
  constexpr Ranged(S64 value, bool valid, const char* refusal)
      : value_(static_cast<Number>(value)) {
    if (!valid) throwRange(refusal);
  }

 private:
  Number value_;
};

/// The base of a value made of named fields, which `zylFields` visits.
struct Composite {
  auto operator<=>(const Composite&) const = default;
};

struct Enumerator {
  std::string_view name;
  S64 number;
};

struct Enumeration {
  std::string_view name;
  std::span<const Enumerator> enumerators;

  /// The enumerator's name, or "Type(7)" for a number without one.
  String stringValue(S64 number) const;

  /// Both raise the range exception, naming the type and its enumerators, for an unknown one.
  S64 checked(S64 number) const;
  S64 checked(std::string_view enumerator) const;
};

template <class E>
const Enumeration& enumeration();

template <class T>
concept RangedValue = requires {
  typename T::RangedNumber;
};

template <class T>
concept CompositeValue = std::derived_from<T, Composite>;

/// A value that is its text, such as an address or an interface id.
template <class T>
concept TextualValue = requires(const T& value, std::string_view text) {
  value.stringValue();
  T(text);
};

}  // namespace Zyl
