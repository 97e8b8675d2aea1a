// Another host may point a machine's input at an entity by name, at the one it watches already or
// at another one for a while.

#include "agent/AgentSm.gen.h"
#include "chassis/ByName.h"
#include "entities/Fhrp.gen.h"
#include "entities/Ip.gen.h"
#include "entities/Lag.gen.h"
#include "entities/Mlag.gen.h"
#include "entities/Routing.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/SandRouting.gen.h"
#include "system/Changes.h"
#include "system/Excuses.h"

namespace Simulation {
namespace {

using Input = Zyl::Ptr<Zyl::Entity> (*)(Host::Chassis&);
using Machine = Zyl::Value (*)(Host::Chassis&);

// One row of the table below: where to find a machine, which of its setters to call, and where to
// find the entity that the setter is meant to get. Both places are functions of the chassis rather
// than stored pointers, so a re-pointing undone later looks up whatever machine and entity are
// there by then.
struct Writer {
  // An answer of none ends the attempt: both callers test for it before they wrap the value in a
  // GenericIf.
  Machine machine;
  // More than text for the log: pointAt compares it with "routingStatusSm" to tell whether
  // handlers matter.
  const char* machineName;
  const char* kind;  ///< For the tally.
  // Has to end in "Is", because pointAt cuts two characters off to get the matching reader's name.
  const char* name;
  Input input;
};

// The lambda captures nothing, so it converts to the plain function pointer that a constexpr table
// can hold. The explicit return type brings the different entity types to one pointer type.
#define MOUNTED(reader) \
  [](Host::Chassis& chassis) -> Zyl::Ptr<Zyl::Entity> { return chassis.reader(); }
// Fills the first three fields of a Writer at once. The machine's name must be a string literal,
// since it is joined with its neighbours to make the tally's text.
#define OF_CREATOR(machine)                                                                      \
  [](Host::Chassis& chassis) -> Zyl::Value { return Host::byName(chassis.creator())(machine); }, \
      machine, "inputs of " machine " re-pointed by name"
// Uses agentSm() without a test. That holds because pointBack and repointInput both return first
// in the stopped phase, which is the phase without an agent machine.
#define OF_AGENT(machine)                                                                        \
  [](Host::Chassis& chassis) -> Zyl::Value { return Host::byName(chassis.agentSm())(machine); }, \
      machine, "inputs of " machine " re-pointed by name"
// An agent may be there without this machine, so the phase test of the callers is not enough, and
// the missing machine is answered with an empty value.
#define OF_VRRP(machine)                                                            \
  [](Host::Chassis& chassis) -> Zyl::Value {                                        \
    return chassis.virtualRmacSm() ? Host::byName(chassis.virtualRmacSm())(machine) \
                                   : Zyl::Value();                                  \
  },                                                                                \
      machine, "inputs of " machine " re-pointed by name"
// Here the machine is the agent itself, so its own value is given instead of that of a member
// looked up by name.
#define OF_THE_AGENT                                                                   \
  [](Host::Chassis& chassis) -> Zyl::Value {                                           \
    return chassis.agentSm() ? Host::byName(chassis.agentSm()).value() : Zyl::Value(); \
  },                                                                                   \
      "the agent", "inputs of the agent re-pointed by name"
Zyl::Ptr<Zyl::Entity> globalLagHashing(Host::Chassis& chassis) {
  return chassis.sysCliConfig()->globalLagHashing();
}

// clang-format off
constexpr Writer writers[] = {
    {OF_CREATOR("bridgingSm"), "sysStatusIs", MOUNTED(sysStatus)},
    {OF_CREATOR("bridgingSm"), "configIs", MOUNTED(bridgingConfig)},
    {OF_CREATOR("bridgingSm"), "ethLagIntfStatusDirIs", MOUNTED(ethLagIntfStatusDir)},
    {OF_CREATOR("bridgingSm"), "brTopoConfigIs", MOUNTED(brTopoConfig)},
    {OF_CREATOR("bridgingSm"), "lagConfigDirIs", MOUNTED(lagConfigDir)},
    {OF_CREATOR("lscsm"), "sandStatusIs", MOUNTED(sysStatus)},
    {OF_CREATOR("lscsm"), "bridgingConfigIs", MOUNTED(bridgingConfig)},
    {OF_CREATOR("lscsm"), "intfVlanIdTableIs", MOUNTED(intfVlanIdTable)},
    {OF_CREATOR("lscsm"), "lagStatusDirIs", MOUNTED(lagStatusDir)},
    {OF_CREATOR("rsdsm"), "ipStatusIs", MOUNTED(ipStatus)},
    {OF_CREATOR("rsdsm"), "vrMacStatusIs", MOUNTED(vrMacStatus)},
    {OF_CREATOR("rsdsm"), "intfVlanIdTableIs", MOUNTED(intfVlanIdTable)},
    {OF_CREATOR("rsdsm"), "mlagStatusIs", MOUNTED(mlagStatus)},
    {OF_CREATOR("rsdsm"), "sandDmaStatusIs", MOUNTED(sandDmaStatus)},
    {OF_AGENT("routingStatusSm"), "routingInfoIs", MOUNTED(routingInfo)},
    {OF_AGENT("routingStatusSm"), "routing6InfoIs", MOUNTED(routing6Info)},
    {OF_AGENT("routingStatusSm"), "ipStatusIs", MOUNTED(ipStatus)},
    {OF_AGENT("routingStatusSm"), "vrMacStatusIs", MOUNTED(vrMacStatus)},
    {OF_AGENT("routingStatusSm"), "hwRouteStatusIs", MOUNTED(sandRouteStatus)},
    {OF_AGENT("routingStatusSm"), "hwRoute6StatusIs", MOUNTED(sandRoute6Status)},
    {OF_VRRP("aradVirtualRmacStatusReactor"), "vrMacStatusIs", MOUNTED(vrMacStatus)},
    {OF_VRRP("aradVirtualRmacStatusReactor"), "mlagStatusIs", MOUNTED(mlagStatus)},
    {OF_VRRP("aradVirtualRmacConfigReactor"), "configIs", MOUNTED(fhrpConfig)},
    {OF_VRRP("aradVirtualRmacConfigReactor"), "mlagConfigIs", MOUNTED(mlagConfig)},
    {OF_THE_AGENT, "qosStatusIs", MOUNTED(qosStatus)},
    {OF_THE_AGENT, "globalLagHashingIs", globalLagHashing},
};
// clang-format on

#undef OF_THE_AGENT
#undef OF_VRRP
#undef OF_AGENT
#undef OF_CREATOR
#undef MOUNTED

/// An empty entity of the input's type, where its type can be made by name alone.
Zyl::Ptr<Zyl::Entity> stranger(const Zyl::Ptr<Zyl::Entity>& input) {
  // A type that needs more than a name throws here. The null that results makes repointInput fall
  // back to the entity already watched.
  try {
    return Zyl::GenericIf::create(input->fwkType().name, "stranger").as<Zyl::Ptr<Zyl::Entity>>();
  } catch (const Zyl::Exception&) {
    return nullptr;
  }
}

/// Any input of the routing status but the IP status runs a handler when it is pointed at another
/// entity than it watches, and so writes the old virtual router MAC again.
void pointAt(Run& run, const Writer& writer, const Zyl::GenericIf& machine,
             const Zyl::Ptr<Zyl::Entity>& entity) {
  // As a string_view the name is compared by its characters; comparing the bare pointers would
  // compare addresses.
  const std::string_view setter = writer.name;
  const bool routingStatus =
      std::string_view(writer.machineName) == "routingStatusSm" && setter != "ipStatusIs";
  // For example, "routingInfoIs" has 13 characters, and the first 11 give "routingInfo".
  const std::string watched(setter.substr(0, setter.size() - std::string_view("Is").size()));
  // Has to be worked out before the setter runs, for afterwards the machine watches the entity in
  // any case. The reader is called on the routing status machine alone, as the test stops early
  // for the others.
  const bool runsHandler = routingStatus && !(machine(watched) == Zyl::toValue(entity));
  // followRouterMac calls the setter itself, so that it can read the router MAC on both sides of
  // it.
  run.followRouterMac([&] { machine(writer.name, entity); }, runsHandler);
}

/// Points the input back at what it is meant to watch, on whichever machine holds it now.
void pointBack(Run& run, const Writer& writer) {
  if (run.rig.phase() == Rig::Phase::stopped) return;
  const Zyl::Value found = writer.machine(*run.rig.chassis);
  if (found.isNone()) return;
  run.tell("point {}'s {} back", writer.machineName, writer.name);
  // The entity is looked up afresh too. If a restarted agent's machine already watches it, pointAt
  // finds them equal and expects no handler to run.
  pointAt(run, writer, Zyl::GenericIf(found), writer.input(*run.rig.chassis));
}

}  // namespace

/// What the agent sent for the classes that another entity maps stays in the driver.
void grantClassesSent(Run& run) {
  // The bound is itself a class, hence the inclusive test.
  for (U32 tc = 0; tc <= Qos::TrafficClass::max().value(); ++tc) {
    grantCosSent(run.rig, run.judge, tc);
  }
}

// Can be called at any time: with no input pointed elsewhere it does nothing.
void pointInputsBack(Run& run) {
  if (!run.pointedElsewhere) return;
  grantClassesSent(run);
  // The exchange empties the record before pointBack runs, so the re-pointing counts as over even
  // when pointBack finds no agent or no machine.
  pointBack(run, writers[*std::exchange(run.pointedElsewhere, {})]);
}

// At most one input is away at a time: a call that finds one away brings it back and does nothing
// else. Otherwise it picks a row and points the input at a stranger for a while, at a stranger and
// back, or at the entity it should watch.
void repointInput(Run& run, Dice& dice) {
  if (run.pointedElsewhere) return pointInputsBack(run);
  // The three draws come before the tests that may end the call, so the dice advance alike whether
  // or not the machine can be found.
  const size_t index = dice.below(std::size(writers));
  const Writer& writer = writers[index];
  const bool elsewhere = dice.oneIn(3);
  const bool forAWhile = dice.oneIn(2);
  if (run.rig.phase() == Rig::Phase::stopped) return;
  const Zyl::Value found = writer.machine(*run.rig.chassis);
  if (found.isNone()) return;
  const Zyl::GenericIf machine(found);
  try {
    // Asked before anything is told or tallied, so that a row whose setter is missing leaves no
    // trace in the counts.
    machine.requireMember(writer.name);
  } catch (const Zyl::Exception&) {
    return;  // Not every machine offers its writers by name.
  }
  const auto input = writer.input(*run.rig.chassis);
  // stranger() reads the type from the input, so a null one has to leave here.
  if (!input) return;
  const auto other = elsewhere ? stranger(input) : nullptr;
  // What a machine writes into the system status meanwhile is lost with the other entity.
  if (other && forAWhile && input != run.rig.status) {
    run.took("inputs re-pointed by name at another entity for a while");
    run.took(writer.kind);
    run.tell("point {}'s {} at another entity for a while", writer.machineName, writer.name);
    pointAt(run, writer, machine, other);
    grantClassesSent(run);
    // The row is kept, not the machine, which may be replaced before the input is pointed back.
    // Row 0 counts as well, since later tests ask whether an index is held and not whether it is
    // zero.
    run.pointedElsewhere = index;
    return;
  }
  // Reached with a stranger when the dice chose no delay, or when the input is the system status,
  // which is never left pointed elsewhere after the call.
  if (other) {
    run.took("inputs re-pointed by name at another entity and back");
    run.took(writer.kind);
    run.tell("point {}'s {} at another entity and back", writer.machineName, writer.name);
    pointAt(run, writer, machine, other);
    grantClassesSent(run);
  } else {
    run.took("inputs re-pointed by name at the entity they watch");
    run.took(writer.kind);
    run.tell("point {}'s {} at what it watches", writer.machineName, writer.name);
  }
  // Shared by both branches: after a stranger it is the way back, and otherwise it is the only
  // write.
  pointAt(run, writer, machine, input);
}

/// The chassis limits are the agent's from its first configuration on: another one moves no range.
void repointFruConfig(Run& run, Dice& dice) {
  const auto agent = Zyl::uncheckedCast<AgentSm>(run.rig.chassis->agentSm());
  if (!agent) return;
  const auto mounted = run.rig.chassis->sysFruConfig();
  const auto other = FruConfig::FruConfigIs("stranger");
  // The other limits are copied, so that the ports a slot are the one limit in which the two
  // configurations can differ.
  other->minLinecardSlotIdIs(mounted->minLinecardSlotId());
  other->maxLinecardSlotIdIs(mounted->maxLinecardSlotId());
  other->maxFapsInSystemIs(mounted->maxFapsInSystem());
  other->maxCoresInSystemIs(mounted->maxCoresInSystem());
  other->maxGSysportsInSystemIs(mounted->maxGSysportsInSystem());
  other->maxCoprocessorsPerCellIs(mounted->maxCoprocessorsPerCell());
  // With the rig's 12 ports a slot this draws from 1 to 24, so the limit may shrink, grow or stay,
  // but is never 0.
  other->maxGSysportsPerSlotIs(1 + dice.below(2 * mounted->maxGSysportsPerSlot()));
  run.tell("point the agent's sysFruConfig at one of {} ports a slot and back",
           other->maxGSysportsPerSlot());
  run.took("the agent's FRU configuration re-pointed");
  agent->sysFruConfigIs(other);
  // Handed back within the same call, so nothing has to be remembered in pointedElsewhere.
  agent->sysFruConfigIs(mounted);
}

}  // namespace Simulation
