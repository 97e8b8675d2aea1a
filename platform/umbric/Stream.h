#pragma once

#include <iosfwd>

namespace Umbric {

/// Every value of this library prints as its text.
template <class Char, class Value>
requires requires(const Value& value) { value.stringValue(); }
std::basic_ostream<Char>& operator<<(std::basic_ostream<Char>& stream, const Value& value) {
  return stream << value.stringValue();
}

}  // namespace Umbric
