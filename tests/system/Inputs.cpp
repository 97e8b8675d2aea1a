// A second chassis on the present inputs of the first: its configuration, its cards in their
// states, and what the driver reports of them. Nothing that an agent has written comes along.

#include <map>

#include "chassis/ByName.h"
#include "entities/SandConfig.gen.h"
#include "system/History.h"
#include "zyl/Generic.h"

namespace Simulation {
namespace {

/// The mounted entities that the host and the other agents write, and the agent only reads.
constexpr std::array inputEntities{
    "sysCliConfig",     "sysCliReqConfig",    "sysFruConfig",          "loadBalanceConfig",
    "bridgingConfig",   "brTopoConfig",       "ethLagIntfStatusDir",   "lagConfigDir",
    "mlagConfig",       "mlagStatus",         "intfVlanIdTable",       "ipStatus",
    "ip6Status",        "routingInfo",        "routing6Info",          "fhrpConfig",
    "vrMacStatus",      "igmpSnoopingStatus", "vcableConfig",          "kernelNetworkInfoRoot",
    "qosStatus",        "qosHwStatus",        "sflowHwConfig",         "redundancyStatus",
    "corvaneSsoStatus", "cpuFabricStatus",    "switchoverAgentConfig", "cliRequestDir",
    "hwLagInputConfig", "cpuFabricConfig",    "ethIntfStatusDir"};

/// What the host sets in the system status before an agent starts.
constexpr std::array statusInputs{"maxLags", "maxMembersPerLag", "oldestFapInSystem",
                                  "fixedSystem"};

/// What the driver tells of the cards and of itself, as opposed to what it was told.
constexpr std::array driverReports{"rxSflowCount",     "rxSflowDropCount", "upDevicesText",
                                   "deviceParamsText", "procText",         "present"};

// Searches from the type itself up through its bases, so the most derived writer wins. The arity
// tells a writer that takes a key and a value from one that takes a single argument. None means
// that the attribute cannot be set, and the callers then leave it out.
const Zyl::Operation* writerOf(const Zyl::Type& type, const std::string& name, size_t arity) {
  for (const Zyl::Type* level = &type; level; level = level->base ? &level->base() : nullptr) {
    for (const Zyl::Operation& operation : level->operations) {
      if (operation.name == name && operation.access == Zyl::Access::writes &&
          operation.arity() == arity)
        return &operation;
    }
  }
  return nullptr;
}

// Boxes count as plain values, which `converted` hands on as they are.
bool isEntity(const Zyl::Value& value) {
  const auto* object = value.object();
  return object && !dynamic_cast<const Zyl::BoxBase*>(object->pointer.get());
}

/// Copies by name, keeping the shape of references: an entity that two places refer to has one
/// copy that both refer to.
class Copier {
 public:
  void into(const Zyl::Value& from, const Zyl::Value& to) {
    // Noted before any part is copied, so that a reference back to this entity finds the copy
    // instead of starting another one without end.
    copies_[from.object()->pointer.get()] = to;
    const Zyl::GenericIf source(from);
    const Zyl::GenericIf target(to);
    const Zyl::Type& type = from.object()->pointer->fwkType();
    // Levels are visited from the most derived up, so a name that a base repeats is copied once.
    // The flag keeps a list apart from an attribute of the same name.
    std::set<std::pair<std::string_view, bool>> done;
    for (const Zyl::Type* level = &type; level; level = level->base ? &level->base() : nullptr) {
      for (const Zyl::Operation& operation : level->operations) {
        const bool lists = operation.access == Zyl::Access::lists;
        if (operation.name.empty() || !done.insert({operation.name, lists}).second) continue;
        const std::string name(operation.name);
        if (lists) {
          copyCollection(source, target, type, name);
        } else if (operation.access == Zyl::Access::reads && operation.arity() == 0) {
          copyAttribute(source, target, type, name);
        }
      }
    }
  }

 private:
  void copyAttribute(const Zyl::GenericIf& source, const Zyl::GenericIf& target,
                     const Zyl::Type& type, const std::string& name) {
    const Zyl::Operation* writer = writerOf(type, name + "Is", 1);
    // What has no writer is not an input that could be set. Following `parent` would lead from a
    // part back up into its owner.
    if (!writer || name == "parent") return;
    const Zyl::Value value = source(name);
    // A writer that takes a name makes the part itself and returns it, so the part is filled in
    // place rather than assigned. One that the target already has is reused, and one that the
    // source lacks is left as it is in the target.
    if (writer->parameters == "name") {
      if (value.isNone()) return;
      Zyl::Value part = target(name);
      if (part.isNone()) part = target(name + "Is", Zyl::GenericIf(value)("name"));
      return into(value, part);
    }
    target(name + "Is", converted(value));
  }

  // The writer's shape decides how an entry is made: key and value together, a bare value, or a
  // key that makes an entry to be filled afterwards. Without a writer the collection is skipped.
  // Entries are added or overwritten but not removed, so what only the target holds stays.
  void copyCollection(const Zyl::GenericIf& source, const Zyl::GenericIf& target,
                      const Zyl::Type& type, const std::string& name) {
    const std::string writerName = name + "Is";
    const Zyl::Operation* byKey = writerOf(type, writerName, 2);
    const Zyl::Operation* single = writerOf(type, writerName, 1);
    for (const Zyl::Value& key : source.keys(name)) {
      const Zyl::Value value = source(name, key);
      if (byKey) {
        target(writerName, key, converted(value));
      } else if (single && single->parameters == "value") {
        target(writerName, converted(value));
      } else if (single) {
        into(value, target(writerName, key));
      }
    }
  }

  Zyl::Value converted(const Zyl::Value& value) {
    if (!isEntity(value)) return value;
    // Only entities met earlier are found. One that is referred to before its own place is copied
    // is taken for a free-standing one, so the order of `inputEntities` matters.
    const auto found = copies_.find(value.object()->pointer.get());
    if (found != copies_.end()) return found->second;
    return copied(value);
  }

  /// A free-standing entity, made again with the arguments that made the first.
  Zyl::Value copied(const Zyl::Value& from) {
    const Zyl::GenericIf source(from);
    const Zyl::Type& type = from.object()->pointer->fwkType();
    // Of the unnamed creators the one with the most parameters is used, and each argument is read
    // from the attribute that has the parameter's name: between (name) and (name, id) the second
    // wins, with the source's `name` and `id`.
    const Zyl::Operation* widest = nullptr;
    for (const Zyl::Operation& operation : type.operations) {
      if (operation.access == Zyl::Access::creates && operation.name.empty() &&
          (!widest || operation.arity() > widest->arity()))
        widest = &operation;
    }
    Zyl::Value::List arguments;
    for (size_t index = 0; widest && index < widest->arity(); ++index) {
      arguments.push_back(source(std::string(widest->parameter(index))));
    }
    const Zyl::Value copy = Zyl::GenericIf::createWith(type.name, arguments);
    into(from, copy);
    return copy;
  }

  // Keyed by the address of the source entity, which therefore has to stay alive while the copier
  // is in use.
  std::map<const void*, Zyl::Value> copies_;
};

Zyl::Ptr<Host::Card> sameCard(const Host::Card& card) {
  const U32 slot = card.slotId().value();
  if (card.fruConfig()->fapConfigs() == 0) return Host::makeFabricCard(slot);
  // There is at least one FAP here, and the type of the first stands for all of the card's.
  const FapType type = (*card.fruConfig()->fapConfigIterator()).second->fapType();
  const U32 faps = static_cast<U32>(card.fruConfig()->fapConfigs());
  return Host::makeLinecard(slot, faps, card.portsPerFap(), type);
}

// What is set before the insertion is in place when the chassis first gets the card.
void insertSameCards(const Rig& lived, Rig& fresh) {
  for (const auto& [slot, card] : lived.chassis->cardIterator()) {
    const auto copy = sameCard(*card);
    copy->readyIs(card->ready());
    copy->acknowledgesResetsIs(card->acknowledgesResets());
    copy->resetDurationIs(card->resetDuration());
    copy->fruConfig()->completeIs(card->fruConfig()->complete());
    for (const auto& [name, coprocessor] : card->copStatusDir()->strellStatusIterator()) {
      copy->copStatusDir()->strellStatus(name)->hwStateIs(coprocessor->hwState());
    }
    copy->publishesSflowIs(card->publishesSflow());
    for (U32 port = 1; port <= card->ports(); ++port) {
      if (!card->hasPort(port)) copy->removePort(port);
      // The card keeps the ports whose sFlow is stopped, hence the negation.
      copy->sflowRunningIs(port, !card->sflowStoppedHas(port));
    }
    fresh.chassis->insertCard(copy);
    // Set after the insertion, so that nothing it does to the status can overwrite them.
    copy->status()->operatingModeIs(card->status()->operatingMode());
    copy->status()->hwSsoShadowSyncCompleteIs(card->status()->hwSsoShadowSyncComplete());
  }
}

}  // namespace

void copyInputs(const Rig& lived, Rig& fresh) {
  const Zyl::GenericIf from = Host::byName(lived.chassis);
  const Zyl::GenericIf to = Host::byName(fresh.chassis);
  // One copier serves all the entities, so that a reference from one into another already copied
  // leads to the copy.
  Copier copier;
  for (const char* entity : inputEntities) copier.into(from(entity), to(entity));
  for (const char* attribute : statusInputs) {
    Host::byName(fresh.status)(std::string(attribute) + "Is",
                               Host::byName(lived.status)(attribute));
  }
  // A standby's topology ids are handed over like inputs; otherwise the fresh status gets none
  // from the lived one.
  if (lived.standby()) {
    for (const auto& [topology, id] : lived.status->swTopoIdIterator()) {
      fresh.status->swTopoIdIs(topology, id);
    }
  }
  for (const char* report : driverReports) {
    Host::byName(fresh.driver)(std::string(report) + "Is", Host::byName(lived.driver)(report));
  }
  for (const auto& [device, up] : lived.driver->deviceIterator())
    fresh.driver->deviceIs(device, up);
  // The cards go in last, when the configuration, the limits and the driver's reports are already
  // there.
  insertSameCards(lived, fresh);
}

}  // namespace Simulation
