/*
 * Converts values to text and back, choosing the form at compile time from the kind of type.
 * `valueToStrep` and `read` branch over the same kinds and must change together, or written text
 * no longer reads back. Both recurse through the fields of value types and the entries of
 * collections. `valueFromStrep` runs `read` over a whole text, while `text` gives the form for
 * people, which `format` uses for its arguments.
 */
#pragma once

#include <fmt/core.h>

#include <iosfwd>

#include "zyl/Ptr.h"
#include "zyl/Values.h"

// A value has two texts: `text` is for people, `valueToStrep` reads back with `valueFromStrep`.

namespace Zyl {

/// Reads a text form from left to right. Whatever does not fit raises the range exception.
class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  /// A blank in the token stands for any amount of white space.
  void token(std::string_view token);
  /// Skips white space, then takes `word` if it comes next.
  bool accept(std::string_view word);
  bool atEnd() const { return position_ == text_.size(); }
  /// Requires that only white space is left.
  void finish();

  String string();
  S64 integer();
  double real();
  bool boolean();

  /// Reads "Value('type', ** {'field': ..., ...})". `readField` reads the value of the named
  /// field, or answers false when the type has none of that name.
  using FieldReader = bool (*)(void* value, std::string_view field, TextReader&);
  void composite(std::string_view type, void* value, FieldReader readField);

 private:
  void field(std::string_view type, void* value, FieldReader readField);
  template <class Number>
  bool number(Number& result);
  // Being noreturn, it can end functions such as `integer` that otherwise return a value.
  [[noreturn]] void expected(std::string_view what) const;

  // Only a view: the characters must outlive the reader.
  std::string_view text_;
  std::size_t position_ = 0;
};

String quoted(std::string_view text);
String objectText(const PtrInterface* object);

// Met by `Ptr`, whose `object` needs no knowledge of the type pointed to.
template <class T>
concept Reference = requires(const T& pointer) {
  pointer.object();
};

template <class T>
concept Collection = requires(const T& map) {
  map.entries();
};

template <class T>
String valueToStrep(const T& value) {
  // The order of the branches matters. A bool is also integral and would otherwise be written as 1
  // instead of True.
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "True" : "False";
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    // Gives the shortest digits that read back to the same number, where `text` rounds to twelve:
    // 0.1 + 0.2 is 0.30000000000000004 here and 0.3 there.
    return fmt::format("{}", value);
  } else if constexpr (std::is_convertible_v<T, std::string_view>) {
    return quoted(std::string_view(value));
  } else if constexpr (std::is_enum_v<T>) {
    return valueToStrep(enumeration<T>().stringValue(static_cast<S64>(value)));
  } else if constexpr (RangedValue<T>) {
    return std::to_string(value.value());
  } else if constexpr (CompositeValue<T>) {
    String fields;
    T::zylFields(value, [&](std::string_view name, const auto& field) {
      fields += (fields.empty() ? "" : ", ") + quoted(name) + ": " + valueToStrep(field);
    });
    // Doubled braces stand for single ones, so a field a holding 1 gives Value('T', ** {'a': 1})
    // for a type named T.
    return fmt::format("Value('{}', ** {{{}}})", T::zylTypeName, fields);
  } else if constexpr (Collection<T>) {
    String entries;
    for (const auto& [key, element] : value.entries()) {
      entries += (entries.empty() ? "" : ", ") + valueToStrep(key) + ": " + valueToStrep(element);
    }
    return "{" + entries + "}";
  } else if constexpr (Reference<T>) {
    return objectText(value.object());
  } else {
    return valueToStrep(value.stringValue());
  }
}

template <class T>
void read(TextReader& reader, T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    value = reader.boolean();
  } else if constexpr (std::is_integral_v<T>) {
    // For U64 the cast also undoes the wrap that `integer` applies to values above the signed
    // range.
    value = static_cast<T>(reader.integer());
  } else if constexpr (std::is_floating_point_v<T>) {
    value = reader.real();
  } else if constexpr (std::is_enum_v<T>) {
    value = static_cast<T>(enumeration<T>().checked(reader.string()));
  } else if constexpr (RangedValue<T>) {
    value = T(reader.integer());
  } else if constexpr (CompositeValue<T>) {
    // Starting from a fresh value gives fields that the text leaves out their defaults, not what
    // the variable held before.
    value = T();
    // The lambda captures nothing, so it converts to the plain function pointer `FieldReader`.
    // That is why the value travels as a void pointer and is cast back inside.
    reader.composite(T::zylTypeName, &value, [](void* self, std::string_view name, TextReader& in) {
      bool known = false;
      T::zylFields(*static_cast<T*>(self), [&](std::string_view fieldName, auto& field) {
        // Fields differ in type, so the name is matched by visiting them all. If none matches,
        // `known` stays false and `TextReader::field` raises the error.
        if (fieldName != name) return;
        known = true;
        Zyl::read(in, field);
      });
      return known;
    });
  } else if constexpr (Collection<T>) {
    using Entries = std::remove_cvref_t<decltype(value.entries())>;
    value = T();
    reader.token(" {");
    while (!reader.accept("}")) {
      // Once an entry is stored the size is above zero, so a comma is required before each further
      // one.
      if (value.size() > 0) reader.token(" ,");
      std::pair<typename Entries::key_type, typename Entries::mapped_type> entry;
      Zyl::read(reader, entry.first);
      reader.token(" :");
      Zyl::read(reader, entry.second);
      // When a key occurs twice, the later element replaces the earlier.
      value.put(entry.first, entry.second);
    }
  } else if constexpr (Reference<T>) {
    reader.token(" None");  // No text can name an object.
    value = nullptr;
  } else {
    value = T(reader.string());
  }
}

/// Reads a whole text.
template <class T>
T valueFromStrep(std::string_view text) {
  TextReader reader(text);
  T value{};
  Zyl::read(reader, value);
  // Without this, "12 x" would read as 12 and the rest would go unnoticed.
  reader.finish();
  return value;
}

template <class T>
String text(const T& value) {
  if constexpr (std::is_convertible_v<T, std::string_view>) {
    return String(value);
  } else if constexpr (std::is_same_v<T, char>) {
    // A char is also integral, so without this branch 'a' would come out as 97, as it does from
    // `valueToStrep`.
    return String(1, value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return fmt::format("{:.12g}", value);
  } else if constexpr (std::is_enum_v<T>) {
    return enumeration<T>().stringValue(static_cast<S64>(value));
  } else if constexpr (TextualValue<T>) {
    return String(value.stringValue());
  } else {
    return valueToStrep(value);
  }
}

// Every argument reaches fmt as a String, so the pattern is checked against strings at compile
// time. Numeric specifications such as {:02x} need `fmt::format` itself.
template <class>
using TextOf = String;

/// Fills each `{}` with the `text` of an argument.
template <class... Arguments>
String format(fmt::format_string<TextOf<Arguments>...> pattern, const Arguments&... arguments) {
  return fmt::format(pattern, Zyl::text(arguments)...);
}

// The constraint keeps this operator away from numbers and strings, which the standard library
// already prints.
template <class Char, class T>
requires RangedValue<T> || CompositeValue<T> || Reference<T> std::basic_ostream<Char>
&operator<<(std::basic_ostream<Char>& stream, const T& value) {
  return stream << valueToStrep(value);
}

}  // namespace Zyl
