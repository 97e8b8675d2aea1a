#include "zyl/Singleton.h"

#include <map>

#include "zyl/Generic.h"

namespace Zyl {
namespace {

// Never destroyed: a singleton's code may be unloaded before this library's.
std::map<String, Ptr<Entity>>& slots() {
  static auto& instance = *new std::map<String, Ptr<Entity>>;
  return instance;
}

}  // namespace

const Ptr<Entity>& singletonSlot(const String& typeName) { return slots()[typeName]; }

Ptr<Entity> singletonNamed(const String& typeName) {
  Ptr<Entity>& slot = slots()[typeName];
  if (!slot) slot = GenericIf::create(typeName, typeName).as<Ptr<Entity>>();
  return slot;
}

void singletonDelAll() {
  for (auto& [_, slot] : slots()) slot = nullptr;
}

}  // namespace Zyl
