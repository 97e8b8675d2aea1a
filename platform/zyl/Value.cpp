/*
 * Holds the parts of Value that need no template: copying, comparison, printing and the checked
 * reading of scalars. Comparison and printing visit the variant, and reach a boxed composite value
 * through BoxBase. Each accessor returns the content if it fits and otherwise ends in expected(),
 * which throws.
 */
#include "zyl/Value.h"

namespace Zyl {
namespace {

// Null for an entity or a machine, and for a null pointer. Equal and Strep then fall back on the
// pointer itself.
const BoxBase* boxOf(const Value::Object& object) {
  return dynamic_cast<const BoxBase*>(object.pointer.get());
}

struct Equal {
  bool operator()(const Value::Object& a, const Value::Object& b) const {
    // A box compared with something that is no box ends in the pointer comparison.
    return boxOf(a) && boxOf(b) ? boxOf(a)->equals(*boxOf(b)) : a.pointer == b.pointer;
  }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    // Contents of different kinds are unequal, so the integer 1 differs from the real 1.0. Lists
    // compare element by element through Value's own operator.
    if constexpr (std::is_same_v<A, B>) return a == b;
    return false;
  }
};

struct Strep {
  String operator()(std::monostate) const { return "None"; }
  String operator()(const Value::Object& object) const {
    return boxOf(object) ? boxOf(object)->strep() : valueToStrep(object.pointer);
  }
  String operator()(const Value::List& list) const {
    String elements;
    for (const Value& element : list) elements += (elements.empty() ? "" : ", ") + element.strep();
    return "[" + elements + "]";
  }
  String operator()(const auto& scalar) const { return valueToStrep(scalar); }
};

}  // namespace

Value::Value() = default;
Value::Value(Content content) : content_(std::move(content)) {}
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value::~Value() = default;

// The argument is already a copy or a moved value, so a copy that throws leaves this value as it
// was, and self-assignment needs no test.
Value& Value::operator=(Value other) noexcept {
  content_.swap(other.content_);
  return *this;
}

// Only an object carries the flag. Any other content comes back as a plain copy.
Value Value::readOnly() const {
  return object() ? Value(Object{.pointer = object()->pointer, .readOnly = true}) : *this;
}

// The read-only flag takes no part: two values with the same pointer are equal even if one of them
// is read-only.
bool Value::operator==(const Value& other) const {
  return std::visit(Equal(), content_, other.content_);
}

String Value::strep() const { return std::visit(Strep(), content_); }

bool Value::boolean() const {
  if (const bool* flag = std::get_if<bool>(&content_)) return *flag;
  expected("True or False");
}

// Both bounds are included. A real number is refused even if it is whole, and so is content held
// as U64, which is too large for S64.
S64 Value::integer(S64 lowest, S64 highest) const {
  const S64* number = std::get_if<S64>(&content_);
  if (number && lowest <= *number && *number <= highest) return *number;
  expected(format("an integer from {} to {}", lowest, highest));
}

// toValue stores 5 as S64 and 2^63 as U64, so both alternatives must be tried. A negative number
// raises.
U64 Value::unsignedInteger() const {
  if (const U64* large = std::get_if<U64>(&content_)) return *large;
  if (const S64* number = std::get_if<S64>(&content_); number && *number >= 0) return *number;
  expected("an unsigned integer");
}

// Integers are accepted too. Beyond 2^53 the conversion may round.
double Value::real() const {
  if (const double* number = std::get_if<double>(&content_)) return *number;
  if (const S64* number = std::get_if<S64>(&content_)) return static_cast<double>(*number);
  expected("a number");
}

// The reference points into this value and ends with its content.
const String& Value::string() const {
  if (const String* text = std::get_if<String>(&content_)) return *text;
  expected("a text");
}

// An unknown name or number raises the range exception from checked(). Content of another kind
// raises the general one here.
S64 Value::enumerator(const Enumeration& enumeration) const {
  if (const String* name = std::get_if<String>(&content_)) return enumeration.checked(*name);
  if (const S64* number = std::get_if<S64>(&content_)) return enumeration.checked(*number);
  expected(format("a name or a number of {}", enumeration.name));
}

// An empty value read as a bool gives "expected True or False, not None".
void Value::expected(std::string_view what) const {
  throw GenericIfException(format("expected {}, not {}", what, strep()));
}

void throwConstInstance() { throw GenericIfException("attempting to modify a const instance"); }

}  // namespace Zyl
