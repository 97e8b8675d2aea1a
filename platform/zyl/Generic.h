#pragma once

#include "zyl/Value.h"

/// Marks the code behind a call by name: there is much of it and it is rarely run.
#define ZYL_BY_NAME __attribute__((cold))

namespace Zyl {

/// One call by name, as the registered operation sees it.
class Call {
 public:
  Call(std::string_view scope, const Operation& operation, const Value::Object* self,
       std::span<const Value> arguments)
      : scope_(scope), operation_(operation), self_(self), arguments_(arguments) {}

  template <class T>
  T& self() const {
    if constexpr (CompositeValue<T>) {
      return static_cast<Box<T>&>(*self_->pointer).value;
    } else {
      return static_cast<T&>(*self_->pointer);
    }
  }

  template <class T>
  [[gnu::noinline]] T get(std::size_t index) const {
    try {
      return arguments_[index].as<T>();
    } catch (const GenericIfException& mismatch) {
      refuse(index, mismatch);
    }
  }

  /// The parent and the children of a read-only instance are read-only too.
  Value related(const Value& object) const { return self_->readOnly ? object.readOnly() : object; }

 private:
  [[noreturn]] void refuse(std::size_t index, const GenericIfException& mismatch) const;

  std::string_view scope_;
  const Operation& operation_;
  const Value::Object* self_;
  std::span<const Value> arguments_;
};

/// The registry entry of a range, an enumeration or a textual value: creating one checks it.
template <class T>
inline constexpr Operation scalarOperations[] = {
    {"", "", Access::creates, [](const Call&) { return toValue(T()); }},
    {"", "value", Access::creates, [](const Call& call) { return toValue(call.get<T>(0)); }}};

template <class T>
Value readByName(const Call& call) {
  return toValue(valueFromStrep<T>(call.get<String>(0)));
}

/// Reaches types, functions and members by name. Overloads differ in their number of arguments.
///
///     const GenericIf root = GenericIf::call("Hardware::Sand::rootFactory", "root");
///     root("agentIs", "agent");
class GenericIf {
 public:
  using Arguments = std::span<const Value>;

  GenericIf() = default;
  GenericIf(Value object) : object_(std::move(object)) {}
  const Value& value() const { return object_; }

  static Value createWith(std::string_view type, Arguments arguments);
  static Value callWith(std::string_view function, Arguments arguments);
  Value invokeWith(std::string_view member, Arguments arguments) const;

  /// Raises, as a call would, unless the object has a member of this name.
  void requireMember(std::string_view member) const;

  /// The keys of a collection, in ascending order.
  Value::List keys(std::string_view attribute) const;

  static Value create(std::string_view type, const auto&... arguments) {
    return createWith(type, Value::List{toValue(arguments)...});
  }
  static Value call(std::string_view function, const auto&... arguments) {
    return callWith(function, Value::List{toValue(arguments)...});
  }
  Value operator()(std::string_view member, const auto&... arguments) const {
    return invokeWith(member, Value::List{toValue(arguments)...});
  }

 private:
  const Value::Object& object() const;

  Value object_;
};

inline Value toValue(const GenericIf& object) { return object.value(); }

}  // namespace Zyl
