#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>

#include "zyl/Basics.h"

namespace Zyl {

class Call;
class Value;

/// What an operation does to its object. A read-only instance allows only `reads` and `lists`.
enum class Access : U8 {
  creates,  ///< needs no object: a constructor (with the empty name) or a free function
  reads,
  lists,  ///< gives the keys of the collection it is named after
  writes,
};

struct Operation {
  std::string_view name;
  std::string_view parameters;  ///< their names, separated by ", "
  Access access;
  Value (*run)(const Call&);

  std::size_t arity() const;
  std::string_view parameter(std::size_t index) const;
};

/// What the registry knows of a type.
struct Type {
  std::string_view name;
  const Type& (*base)() = nullptr;
  AttributeId firstId = firstAttributeId;
  std::span<const char* const> attributes = {};
  std::span<const Operation> operations = {};

  std::optional<std::string_view> attributeName(AttributeId id) const;
};

/// Keeps types and free functions in the registry for as long as their library is loaded.
class Registration {
 public:
  explicit Registration(std::initializer_list<std::reference_wrapper<const Type>> types,
                        std::span<const Operation> functions = {});
  Registration(const Registration&) = delete;
  ~Registration();

  /// Both raise for a name that nobody registered.
  static const Type& type(std::string_view name);
  static std::span<const Operation> functionsBeside(std::string_view name);
};

}  // namespace Zyl
