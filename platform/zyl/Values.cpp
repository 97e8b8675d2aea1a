/*
 * Looks up enumerators by number or by name with a linear search of the enumeration's table.
 * stringValue accepts unknown numbers, while both forms of checked refuse them with a message that
 * lists the valid names.
 */
#include "zyl/Values.h"

#include <algorithm>

#include "zyl/Text.h"

namespace Zyl {
namespace {

[[noreturn]] void refuse(const Enumeration& enumeration, std::string_view given) {
  String names;
  for (const Enumerator& enumerator : enumeration.enumerators) {
    names += (names.empty() ? "" : ", ") + String(enumerator.name);
  }
  throw RangeException(format("{} has no enumerator {} ({})", enumeration.name, given, names));
}

}  // namespace

// If two enumerators share a number, the one listed first gives the name.
String Enumeration::stringValue(S64 number) const {
  const auto found = std::ranges::find(enumerators, number, &Enumerator::number);
  return found == enumerators.end() ? format("{}({})", name, number) : String(found->name);
}

S64 Enumeration::checked(S64 number) const {
  const auto found = std::ranges::find(enumerators, number, &Enumerator::number);
  if (found == enumerators.end()) refuse(*this, std::to_string(number));
  return number;
}

// The name must match exactly, including case. In a refusal it appears in quotes, unlike a number.
S64 Enumeration::checked(std::string_view enumerator) const {
  const auto found = std::ranges::find(enumerators, enumerator, &Enumerator::name);
  if (found == enumerators.end()) refuse(*this, quoted(enumerator));
  return found->number;
}

}  // namespace Zyl
