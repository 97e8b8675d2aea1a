// Everything that the agent has made, read by name, one line a value: what another entity or a
// new attribute adds joins by itself.

#include <set>

#include "chassis/ByName.h"
#include "system/History.h"
#include "zyl/Generic.h"

namespace Simulation {
namespace {

constexpr U32 deepestNesting = 8;

bool isCollection(const Zyl::Type& type, std::string_view name) {
  for (const Zyl::Type* level = &type; level; level = level->base ? &level->base() : nullptr) {
    for (const Zyl::Operation& operation : level->operations) {
      if (operation.name == name && operation.access == Zyl::Access::lists) return true;
    }
  }
  return false;
}

/// A collection's size says nothing that its entries do not; the rest is the framework's.
bool isSkipped(std::string_view name) {
  return name.ends_with("Count") || name == "parent" || name == "zylFwkActivity" ||
         name == "hasNotificationActive";
}

bool isBox(const Zyl::Value::Object& object) {
  return dynamic_cast<const Zyl::BoxBase*>(object.pointer.get()) != nullptr;
}

/// An entity that another one refers to, rather than holds, is told by its name.
bool isPartOf(const Zyl::Value& value, const Zyl::Value& whole) {
  const Zyl::GenericIf part(value);
  try {
    return part("parent") == whole;
  } catch (const Zyl::GenericIfException&) {
    return false;
  }
}

/// A machine has no name: its kind stands for it.
std::string nameOf(const Zyl::Value& value) {
  try {
    return Zyl::GenericIf(value)("name").strep();
  } catch (const Zyl::GenericIfException&) {
    return std::string(value.object()->pointer->fwkType().name);
  }
}

class Reader {
 public:
  explicit Reader(Lines& lines) : lines_(lines) {}

  void read(const Zyl::Value& value, const std::string& path, U32 depth = 0,
            const Zyl::Value& whole = {}) {
    const Zyl::Value::Object* object = value.object();
    if (!object) return add(path, value.strep());
    if (depth > 0 && !isBox(*object) && !isPartOf(value, whole)) {
      return add(path, nameOf(value));
    }
    if (depth > deepestNesting || !seen_.insert(object->pointer.get()).second) {
      return add(path, "(seen)");
    }
    const Zyl::GenericIf self(value);
    const Zyl::Type& type = object->pointer->fwkType();
    std::set<std::pair<std::string_view, bool>> done;
    for (const Zyl::Type* level = &type; level; level = level->base ? &level->base() : nullptr) {
      for (const Zyl::Operation& operation : level->operations) {
        const bool lists = operation.access == Zyl::Access::lists;
        if (operation.name.empty() || !done.insert({operation.name, lists}).second) continue;
        if (lists) {
          for (const Zyl::Value& key : self.keys(operation.name)) {
            read(self(operation.name, key),
                 Zyl::format("{}.{}[{}]", path, operation.name, key.strep()), depth + 1, value);
          }
        } else if (operation.access == Zyl::Access::reads && operation.arity() == 0 &&
                   !isSkipped(operation.name) && !isCollection(type, operation.name)) {
          read(self(operation.name), Zyl::format("{}.{}", path, operation.name), depth + 1, value);
        }
      }
    }
    seen_.erase(object->pointer.get());
  }

 private:
  void add(const std::string& path, const std::string& value) { lines_[path] = value; }

  Lines& lines_;
  std::set<const void*> seen_;
};

}  // namespace

Lines readByName(const Zyl::Value& object, const std::string& path) {
  Lines lines;
  Reader(lines).read(object, path);
  return lines;
}

}  // namespace Simulation
