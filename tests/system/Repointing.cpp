// Another host may point a machine's input at an entity by name, at the one it watches already or
// at another one for a while.

#include "chassis/ByName.h"
#include "entities/Fhrp.gen.h"
#include "entities/Ip.gen.h"
#include "entities/Lag.gen.h"
#include "entities/Mlag.gen.h"
#include "system/Changes.h"

namespace Simulation {
namespace {

using Input = Zyl::Ptr<Zyl::Entity> (*)(Host::Chassis&);

struct Writer {
  const char* machine;
  const char* name;
  Input input;
};

#define MOUNTED(reader) \
  [](Host::Chassis& chassis) -> Zyl::Ptr<Zyl::Entity> { return chassis.reader(); }

// clang-format off
constexpr Writer writers[] = {
    {"bridgingSm", "sysStatusIs", MOUNTED(sysStatus)},
    {"bridgingSm", "configIs", MOUNTED(bridgingConfig)},
    {"bridgingSm", "ethLagIntfStatusDirIs", MOUNTED(ethLagIntfStatusDir)},
    {"bridgingSm", "brTopoConfigIs", MOUNTED(brTopoConfig)},
    {"bridgingSm", "lagConfigDirIs", MOUNTED(lagConfigDir)},
    {"lscsm", "sandStatusIs", MOUNTED(sysStatus)},
    {"lscsm", "bridgingConfigIs", MOUNTED(bridgingConfig)},
    {"lscsm", "intfVlanIdTableIs", MOUNTED(intfVlanIdTable)},
    {"lscsm", "lagStatusDirIs", MOUNTED(lagStatusDir)},
    {"rsdsm", "ipStatusIs", MOUNTED(ipStatus)},
    {"rsdsm", "vrMacStatusIs", MOUNTED(vrMacStatus)},
    {"rsdsm", "intfVlanIdTableIs", MOUNTED(intfVlanIdTable)},
    {"rsdsm", "mlagStatusIs", MOUNTED(mlagStatus)},
    {"rsdsm", "sandDmaStatusIs", MOUNTED(sandDmaStatus)},
};
// clang-format on

#undef MOUNTED

/// An empty entity of the input's type, where its type can be made by name alone.
Zyl::Ptr<Zyl::Entity> stranger(const Zyl::Ptr<Zyl::Entity>& input) {
  try {
    return Zyl::GenericIf::create(input->fwkType().name, "stranger").as<Zyl::Ptr<Zyl::Entity>>();
  } catch (const Zyl::Exception&) {
    return nullptr;
  }
}

}  // namespace

void repointInput(Run& run, Dice& dice) {
  const Writer& writer = dice.pick(writers);
  const bool elsewhere = dice.oneIn(3);
  if (run.rig.phase() == Rig::Phase::stopped) return;
  const Zyl::GenericIf machine = Host::byName(run.rig.chassis->creator())(writer.machine);
  try {
    machine.requireMember(writer.name);
  } catch (const Zyl::Exception&) {
    return;  // Not every machine offers its writers by name.
  }
  const auto input = writer.input(*run.rig.chassis);
  const auto other = elsewhere ? stranger(input) : nullptr;
  if (other) {
    run.took("inputs re-pointed by name at another entity and back");
    run.tell("point {}'s {} at another entity and back", writer.machine, writer.name);
    machine(writer.name, other);
  } else {
    run.took("inputs re-pointed by name at the entity they watch");
    run.tell("point {}'s {} at what it watches", writer.machine, writer.name);
  }
  machine(writer.name, input);
}

}  // namespace Simulation
