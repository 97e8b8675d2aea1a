/*
 * Resolves calls by name to registered operations and runs them. Constructors, free functions and
 * members are each gathered into a list of overloads, from which `run` picks one by its number of
 * arguments. Names that match nothing, and argument counts that fit no overload, end in a
 * `GenericIfException` that says what was expected.
 */
#include "zyl/Generic.h"

namespace Zyl {
namespace {

using Overloads = std::vector<const Operation*>;

constexpr Operation builtIns[] = {
    {"Zyl::readOnly", "object", Access::creates,
     [](const Call& call) { return call.get<Value>(0).readOnly(); }},
    {"Zyl::valueToStrep", "value", Access::creates,
     [](const Call& call) { return toValue(call.get<Value>(0).strep()); }}};
const Registration registration({}, builtIns);

void collect(std::span<const Operation> operations, std::string_view name, bool listing,
             Overloads& found) {
  for (const Operation& operation : operations) {
    // A listing of keys may share its name with an ordinary member, so a search finds one kind or
    // the other, not both.
    if (operation.name == name && (operation.access == Access::lists) == listing) {
      found.push_back(&operation);
    }
  }
}

/// A type's own members come before those of its bases.
Overloads membersOf(const Type& type, std::string_view name, bool listing = false) {
  Overloads found;
  // Constructors are registered under the empty name and must not be callable as members.
  if (name.empty()) return found;
  for (const Type* level = &type; level; level = level->base ? &level->base() : nullptr) {
    collect(level->operations, name, listing, found);
  }
  return found;
}

String qualified(std::string_view scope, std::string_view name) {
  // An empty part drops the separator: a constructor shows as its type alone, a free function as
  // its own name.
  return format("{}{}{}", scope, scope.empty() || name.empty() ? "" : "::", name);
}

// Called once the lookup has failed, to choose the more helpful message. For `agentIs`, the suffix
// is cut off, and if `agent` is a member the text says that it cannot be written by name.
[[noreturn]] void refuseMember(const Type& type, std::string_view member) {
  for (const std::string_view suffix : {"Is", "Del"}) {
    if (!member.ends_with(suffix)) continue;
    const std::string_view attribute = member.substr(0, member.size() - suffix.size());
    if (membersOf(type, attribute).empty()) continue;
    throw GenericIfException(format("unsupported operation: {} cannot be written by name with {}",
                                    qualified(type.name, attribute), member));
  }
  throw GenericIfException(format("{} has no attribute or operation '{}'", type.name, member));
}

Value run(std::string_view scope, const Overloads& overloads, const Value::Object* self,
          GenericIf::Arguments arguments) {
  String accepted;
  for (const Operation* operation : overloads) {
    // The first match wins. As a type's own members come first, they hide those of a base with the
    // same name and number of arguments.
    if (operation->arity() == arguments.size()) {
      // `self` is null for constructors and free functions, so it is looked at only for writes.
      if (operation->access == Access::writes && self->readOnly) throwConstInstance();
      return operation->run(Call(scope, *operation, self, arguments));
    }
    accepted += format("{}({})", accepted.empty() ? "" : " or ", operation->parameters);
  }
  // Reached when no overload fits, so `accepted` names them all, as in "(id) or (id, name)".
  // `overloads` must not be empty.
  throw GenericIfException(format("{} takes {}, not {} argument{}",
                                  qualified(scope, overloads.front()->name), accepted,
                                  arguments.size(), arguments.size() == 1 ? "" : "s"));
}

}  // namespace

void Call::refuse(std::size_t index, const GenericIfException& mismatch) const {
  // Puts the operation and the parameter's name in front of the conversion error, which by itself
  // does not say which argument was wrong.
  throw GenericIfException(format("{}, argument {}: {}", qualified(scope_, operation_.name),
                                  operation_.parameter(index), mismatch.what()));
}

Value GenericIf::createWith(std::string_view type, Arguments arguments) {
  Overloads constructors;
  // Searches this type alone, not its bases: a base's constructor would create an object of the
  // base.
  collect(Registration::type(type).operations, "", false, constructors);
  if (constructors.empty()) throw GenericIfException(format("{} is abstract", type));
  return run(type, constructors, nullptr, arguments);
}

Value GenericIf::callWith(std::string_view function, Arguments arguments) {
  Overloads overloads;
  collect(Registration::functionsBeside(function), function, false, overloads);
  return run("", overloads, nullptr, arguments);
}

Value GenericIf::invokeWith(std::string_view member, Arguments arguments) const {
  const Value::Object self = object();  // The operation may drop every other reference.
  const Type& type = self.pointer->fwkType();
  const Overloads overloads = membersOf(type, member);
  if (overloads.empty()) refuseMember(type, member);
  return run(type.name, overloads, &self, arguments);
}

void GenericIf::requireMember(std::string_view member) const {
  const Type& type = object().pointer->fwkType();
  if (membersOf(type, member).empty()) refuseMember(type, member);
}

Value::List GenericIf::keys(std::string_view attribute) const {
  const Type& type = object().pointer->fwkType();
  const Overloads listings = membersOf(type, attribute, true);
  if (listings.empty()) {
    throw GenericIfException(format("{} has no collection '{}'", type.name, attribute));
  }
  // A listing is run without arguments and has to return a list; any other content makes
  // `std::get` throw.
  return std::get<Value::List>(run(type.name, listings, &object(), {}).content());
}

const Value::Object& GenericIf::object() const {
  if (object_.object()) return *object_.object();
  throw GenericIfException(format("expected an object, not {}", object_.strep()));
}

}  // namespace Zyl
