#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chassis/BridgingAgents.gen.h"
#include "chassis/Card.gen.h"
#include "chassis/Chassis.gen.h"
#include "driver/Controls.gen.h"
#include "driver/Helpers.h"
#include "driver/StpState.h"
#include "entities/Bridging.gen.h"
#include "entities/Fhrp.gen.h"
#include "entities/Interface.gen.h"
#include "entities/IntfVlanId.gen.h"
#include "entities/SandLag.gen.h"
#include "entities/SandStatus.gen.h"

namespace Simulation {

using namespace Hardware::Sand;
using Umbric::IntfId;
using Intfs = std::vector<IntfId>;

// The names that the changes draw from. There are few of each, so that they collide.
/// The LAG limits that a rig starts with.
inline constexpr U32 initialMaxLags = 3;
inline constexpr U32 initialMaxMembersPerLag = 3;
inline constexpr U32 portsPerCard = 4;
inline constexpr std::array<U32, 3> linecardSlots{3, 4, 5};
inline constexpr std::array<U32, 2> fabricSlots{21, 22};
inline constexpr std::array<U16, 4> bridgedVlans{1, 10, 20, 4094};
inline constexpr std::array<U16, 5> internalVlans{1006, 1007, 1008, 1009, 1010};
inline constexpr std::array topologyNames{"Mst0", "Mst1", "Mst2"};
/// Groups 1 and 5 share their MACs' upper bits, and 9 does not.
inline constexpr std::array<U32, 3> vrrpGroups{1, 5, 9};
inline constexpr std::array hashingProfiles{"Alpha", "Beta"};
inline const std::array vrrpIntfs{IntfId("Vlan10"), IntfId("Ethernet3/1")};
const Intfs& allPorts();
const Intfs& allLags();

inline bool isLag(IntfId intf) { return Umbric::PortChannelIntfId::isPortChannelIntfId(intf); }
U32 slotOf(IntfId port);
std::vector<U16> systemPortsOf(U32 slot);
/// `none()`, in one sweep over the words: a topology id's ports are many.
bool forwardsNone(const StpState::Ports& ports);

/// A small chassis with tight limits, on a fresh driver and clock. It answers questions from the
/// mounted entities alone, never from the agent's machines.
class Rig {
 public:
  enum class Phase { stopped, built, running };

  Rig();

  Phase phase() const;
  bool standby() const;

  /// Builds the agent, noting the port map as the agent finds it: the start goes by that, whatever
  /// the cards handed over before it write meanwhile.
  void buildAgent();
  void startAgent();
  void initAgent();
  /// When the present agent was initialised, or built if it has not been yet.
  double initialisedAt() const { return initTime_; }
  /// For how long the present agent has run since it was built.
  double runningFor() const;
  /// Whether the map was valid when the running or built agent was built, or the next one would be.
  bool mapValidWhenBuilt() const;
  /// The ports a slot that the chassis limits gave when the present agent was built.
  U32 portsPerSlotWhenBuilt() const { return portsPerSlotWhenBuilt_; }
  /// The chip kind that the present agent's start gave the driver's LAG mode.
  FapType oldestFapWhenBuilt() const { return oldestFapWhenBuilt_; }

  /// Whether an agent's start found the chip's card not yet described in full, and so removed the
  /// chip's device from the driver, with the same card in its slot since.
  bool deviceRemovedAtStart(const std::string& chip) const;

  /// Pulls a card. One not yet described in full has no devices on record, so its devices stay
  /// in the driver until the next start. One whose chips no agent holds keeps its cores' entries.
  void pullCard(U32 slot);
  bool deviceLeftByPulledCard(const std::string& chip) const {
    return leftByPulledCards_.contains(chip);
  }
  bool coreLeftByPulledCard(U32 core) const { return coresLeftByPulledCards_.contains(core); }

  /// The LAG limits of the system status. The platform changes them only while no agent runs, so
  /// they are also the ones that the running agent started with.
  U32 maxLags() const;
  U32 maxMembersPerLag() const;

  /// Writes the most fabric cards that a reset asks at a time.
  void fabricResetsPerIterationIs(U16 cards);
  /// The most fabric cards that the present reset may have outstanding: the cards asked under a
  /// larger setting stay asked when it is lowered.
  U32 fabricResetsAtATime() const;

  /// Runs the loop until nothing is due, with the other supervisor's ids up to date.
  void settle();
  /// What the active supervisor would publish for one topology, while this one is the standby.
  /// Gives the id that it frees, if it frees one.
  SwTopoId publishAsPeer(const Zyl::Name& topology, U16 firstChoice);

  Zyl::Ptr<Host::Card> cardOf(IntfId port) const;
  bool isOnReadyCard(IntfId port) const;
  /// A sub-interface counts as having its parent's device.
  bool hasKernelDevice(IntfId intf) const;

  /// Without the peer switch's ports.
  Intfs membersOf(IntfId lag) const;
  bool wantsHardware(IntfId lag) const;
  bool isContested(IntfId port) const;
  bool holdsMemberId(IntfId port) const;
  /// Whether every usable member id of the placed LAG is held, or would be if each contested
  /// member held one: a port walked while a contested one still held its id found the LAG full.
  bool isFull(IntfId lag) const;
  /// The members that the agent carries, as one subject for an excuse that lasts until they change.
  std::string memberList(IntfId lag) const;

  const Zyl::Ptr<SandDmaDriver> driver;
  const Zyl::Ptr<Host::Chassis> chassis;
  const Zyl::Ptr<Status> status;

 private:
  bool mapValidWhenBuilt_ = false;
  U32 portsPerSlotWhenBuilt_ = 0;
  FapType oldestFapWhenBuilt_{};
  void noteStart();

  std::map<std::string, const Host::Card*> removedAtStart_;
  std::set<std::string> leftByPulledCards_;
  std::set<U32> coresLeftByPulledCards_;
  /// The largest setting in force during the reset of that generation.
  std::pair<U32, U32> largestResetsPerIteration_{};
  double startTime_ = 0;
  double initTime_ = 0;
};

}  // namespace Simulation
