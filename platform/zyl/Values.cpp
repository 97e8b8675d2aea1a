#include "zyl/Values.h"

#include <algorithm>

#include "zyl/Text.h"

namespace Zyl {

String Enumeration::stringValue(S64 number) const {
  const auto found = std::ranges::find(enumerators, number, &Enumerator::number);
  return found == enumerators.end() ? format("{}({})", name, number) : String(found->name);
}

S64 Enumeration::checked(S64 number) const {
  const auto found = std::ranges::find(enumerators, number, &Enumerator::number);
  if (found == enumerators.end()) throw RangeException(String(name));
  return number;
}

S64 Enumeration::checked(std::string_view enumerator) const {
  const auto found = std::ranges::find(enumerators, enumerator, &Enumerator::name);
  if (found == enumerators.end()) throw RangeException(String(name));
  return found->number;
}

}  // namespace Zyl
