#pragma once

#include <stdexcept>

#include "zyl/Basics.h"

namespace Zyl {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A value that its type or its receiver does not accept.
class RangeException : public Exception {
 public:
  using Exception::Exception;
};

/// A keyed child was asked for again, with other arguments.
class NameInUseException : public Exception {
 public:
  using Exception::Exception;
};

class InternalException : public Exception {
 public:
  using Exception::Exception;
};

class ErrnoException : public Exception {
 public:
  ErrnoException(int number, const String& text);
  int number() const { return number_; }

 private:
  int number_;
};

/// A call by name that does not fit what is registered.
class GenericIfException : public Exception {
 public:
  using Exception::Exception;
};

[[noreturn]] void throwRange(const char* text);

/// Refuses a null reference for `attribute` of `type`.
[[noreturn]] void throwNullParameter(std::string_view type, std::string_view attribute);

[[noreturn]] void throwNameInUse(std::string_view attribute, const String& wanted,
                                 const String& current);

/// The text of the exception being handled.
String currentExceptionText();

}  // namespace Zyl
