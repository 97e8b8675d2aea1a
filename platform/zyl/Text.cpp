/*
 * Writes the quoted and object texts and implements `TextReader`, which parses the
 * machine-readable form. The reader moves one position forward through the text, and its methods
 * raise `RangeException` where the text does not fit. `composite` drives the reading of a value
 * type: it hands each field name to a callback, which calls back into the same reader for the
 * field's value.
 */
#include "zyl/Text.h"

#include <cctype>
#include <charconv>

#include "zyl/Entity.h"
#include "zyl/Type.h"

namespace Zyl {

String quoted(std::string_view text) {
  String result = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') {
      result += {'\\', c};
    } else if (std::iscntrl(static_cast<unsigned char>(c))) {
      // A newline becomes \x0a, which `TextReader::string` turns back into the one character.
      result += fmt::format("\\x{:02x}", static_cast<unsigned>(c));
    } else {
      result += c;
    }
  }
  return result + "'";
}

String objectText(const PtrInterface* object) {
  if (!object) return "None";
  const auto* entity = dynamic_cast<const Entity*>(object);
  return format("{}({})", object->fwkType().name, entity ? valueToStrep(entity->name()) : "");
}

void TextReader::token(std::string_view token) {
  for (const char wanted : token) {
    if (wanted == ' ') {
      while (!atEnd() && std::isspace(static_cast<unsigned char>(text_[position_]))) ++position_;
    } else if (!atEnd() && text_[position_] == wanted) {
      ++position_;
    } else {
      // The message names the whole token without its leading blanks, even when the mismatch lies
      // further in.
      expected(token.substr(token.find_first_not_of(' ')));
    }
  }
}

bool TextReader::accept(std::string_view word) {
  token(" ");
  // White space stays consumed when the word does not match, so callers can try one word after
  // another.
  if (!text_.substr(position_).starts_with(word)) return false;
  position_ += word.size();
  return true;
}

void TextReader::finish() {
  token(" ");
  if (atEnd()) return;
  throw RangeException(format("junk at column {} deserializing {}", position_, text_));
}

String TextReader::string() {
  token(" '");
  String result;
  while (!atEnd() && text_[position_] != '\'') {
    char c = text_[position_++];
    if (c == '\\' && !atEnd()) {
      c = text_[position_++];
      if (c == 'x') {
        const std::string_view digits = text_.substr(position_, 2);
        U8 code = 0;
        const char* end = std::from_chars(digits.begin(), digits.end(), code, 16).ptr;
        // The position moves past the digits that were read before the check, so the error column
        // points at the first character that is not one.
        position_ += end - digits.begin();
        if (end - digits.begin() != 2) expected("two hexadecimal digits");
        c = static_cast<char>(code);
      }
    }
    result += c;
  }
  token("'");
  return result;
}

template <class Number>
bool TextReader::number(Number& result) {
  token(" ");
  const auto [end, error] = std::from_chars(text_.begin() + position_, text_.end(), result);
  // A failure leaves the position at the number's start, which lets `integer` try again with
  // another type.
  if (error != std::errc()) return false;
  position_ = end - text_.begin();
  return true;
}

S64 TextReader::integer() {
  if (S64 value = 0; number(value)) return value;
  // Values above the signed range wrap: 18446744073709551615 comes back as -1, and a cast to U64
  // restores it.
  if (U64 value = 0; number(value)) return static_cast<S64>(value);
  expected("an integer");
}

double TextReader::real() {
  if (double value = 0; number(value)) return value;
  expected("a number");
}

bool TextReader::boolean() {
  if (accept("True")) return true;
  if (accept("False")) return false;
  expected("True or False");
}

void TextReader::composite(std::string_view type, void* value, FieldReader readField) {
  token(format(" Value ( '{}' , ** {{", type));
  // "Zyl::LogMessage" becomes "LogMessage". Without a colon, npos + 1 is 0 and the whole name
  // stays.
  const std::string_view shortName = type.substr(type.rfind(':') + 1);
  // The closing brace is tried before the comma, so an empty field list is accepted but a comma
  // right before the brace is not.
  for (bool first = true; !accept("}"); first = false) {
    try {
      if (!first) token(", ");
      field(shortName, value, readField);
    } catch (const RangeException&) {
      // Running out of text replaces the inner message. Enclosing value types do the same in turn,
      // so the outermost one is reported.
      if (!atEnd()) throw;
      throw RangeException(format("premature end of value type {}", shortName));
    }
  }
  token(" ) ");
}

void TextReader::field(std::string_view type, void* value, FieldReader readField) {
  const String name = string();
  token(" : ");
  bool known = false;
  try {
    known = readField(value, name, *this);
  } catch (const RangeException& refusal) {
    throw RangeException(format("{} in attribute {}", refusal.what(), name));
  }
  if (!known) throw RangeException(format("{} has no such attribute: {}", type, name));
}

void TextReader::expected(std::string_view what) const {
  throw RangeException(format("expected {} at column {}", what, position_));
}

}  // namespace Zyl
