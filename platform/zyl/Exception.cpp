/*
 * Builds the texts of the framework's exceptions in one place, so that templates and headers can
 * raise them through plain functions.
 */
#include "zyl/Exception.h"

#include <system_error>

#include "zyl/Text.h"

namespace Zyl {

ErrnoException::ErrnoException(int number, const String& text)
    : Exception(format("{}: {}", text, std::generic_category().message(number))), number_(number) {}

void throwRange(const char* text) { throw RangeException(text); }

void throwNullParameter(std::string_view type, std::string_view attribute) {
  // For type `T` and attribute `agent` this reads "null _agent parameter to mutator for T::agent
  // not allowed".
  throw RangeException(
      format("null _{1} parameter to mutator for {0}::{1} not allowed", type, attribute));
}

void throwNameInUse(std::string_view attribute, const String& wanted, const String& current) {
  throw NameInUseException(
      format("Reinstantiating the pointer interface where constructor parameter attribute _{}"
             " has a different value of {} than the current value of {} not allowed",
             attribute, wanted, current));
}

String currentExceptionText() {
  try {
    // Rethrows the exception being handled to find its type. With none being handled, this ends
    // the process.
    throw;
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace Zyl
