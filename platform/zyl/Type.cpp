/*
 * Looks up types and free functions by name. A Registration puts its entries into one process-wide
 * registry under its own address, and its destructor takes out just those. The names are held as
 * views and the items as pointers or spans, so what a library registers must outlive its
 * Registration. Type and Operation answer questions from their static tables without the registry.
 */
#include "zyl/Type.h"

#include <algorithm>
#include <map>

#include "zyl/Invariant.h"
#include "zyl/Text.h"

namespace Zyl {
namespace {

constexpr std::string_view parameterSeparator = ", ";

template <class Item>
class Index {
 public:
  // A name repeated by the same owner keeps its first item, which lets overloads of a function be
  // added one after the other. Another owner's claim to the name breaks the invariant.
  void add(std::string_view name, Item item, const Registration* owner) {
    const Entry& entry = entries_.try_emplace(name, item, owner).first->second;
    ZYL_INVARIANT(entry.owner == owner, "a name is registered once");
  }

  void remove(const Registration* owner) {
    std::erase_if(entries_, [=](const auto& entry) { return entry.second.owner == owner; });
  }

  Item find(std::string_view what, std::string_view name) const {
    const auto entry = entries_.find(name);
    if (entry != entries_.end()) return entry->second.item;
    throw GenericIfException(format("no {} is registered as '{}'", what, name));
  }

 private:
  struct Entry {
    Item item;
    const Registration* owner;
  };
  std::map<std::string_view, Entry> entries_;
};

struct Registry {
  Index<const Type*> types;
  Index<std::span<const Operation>> functions;
};

// Built on first use, so a static Registration in another source file can register whatever the
// initialization order.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

// The names "a, b" hold one comma and give 2. Empty text needs its own case, or it would count as
// 1.
std::size_t Operation::arity() const {
  return parameters.empty() ? 0 : std::ranges::count(parameters, ',') + 1;
}

// Index must be below arity(). For "a, b, c" and index 1, "a, " is cut off and "b" is returned.
// The last name has no separator after it, and substr then takes the whole rest.
std::string_view Operation::parameter(std::size_t index) const {
  std::string_view rest = parameters;
  while (index-- > 0) rest.remove_prefix(rest.find(parameterSeparator) + parameterSeparator.size());
  return rest.substr(0, rest.find(parameterSeparator));
}

// Ids below firstId belong to the base types, asked recursively. With firstId 10 and three
// attributes, 11 gives attributes[1], and 13 gives nothing.
std::optional<std::string_view> Type::attributeName(AttributeId id) const {
  if (id < firstId) return base ? base().attributeName(id) : std::nullopt;
  const std::size_t index = id - firstId;
  if (index >= attributes.size()) return std::nullopt;
  return attributes[index];
}

// Each function name leads to the whole span, so functionsBeside finds its overloads and
// neighbours too.
Registration::Registration(std::initializer_list<std::reference_wrapper<const Type>> types,
                           std::span<const Operation> functions) {
  for (const Type& type : types) registry().types.add(type.name, &type, this);
  for (const Operation& function : functions) {
    registry().functions.add(function.name, functions, this);
  }
}

Registration::~Registration() {
  registry().types.remove(this);
  registry().functions.remove(this);
}

const Type& Registration::type(std::string_view name) {
  return *registry().types.find("type", name);
}

std::span<const Operation> Registration::functionsBeside(std::string_view name) {
  return registry().functions.find("function", name);
}

}  // namespace Zyl
