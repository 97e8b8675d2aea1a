#pragma once

#include <optional>
#include <set>
#include <vector>

#include "monitor/SandMonitorSm.gen.h"
#include "sflow/Sampling.gen.h"
#include "system/Judge.h"
#include "system/Rig.h"
#include "zyl/Zyl.gen.h"

// The rules that hold on a settled chassis. Each function throws the first `Failure`.
namespace Simulation {

struct SampleWatch;

// IdChecks.cpp
void checkIds(const Rig& rig, Judge& judge);
void checkLagDestinations(const Rig& rig, Judge& judge);
/// A leak cannot be seen while ids are left, so this takes them all and gives them back.
void checkEveryTopologyIdIsToBeHad(Rig& rig, Judge& judge);

// CardChecks.cpp
void checkPortMap(const Rig& rig, Judge& judge);
void checkMacTableUpdater(const Rig& rig, Judge& judge);
struct FabricWatch;
void checkFabricResets(const Rig& rig, Judge& judge, FabricWatch& watch);
/// The other cards' ports, while some cards publish what they should not.
void checkPortMapBeside(const Rig& rig, Judge& judge, const std::set<U32>& misbehaving);

// VrrpChecks.cpp
void checkVrrp(const Rig& rig, Judge& judge);
/// `saidIncompatible`, `saidIgnored`: what the agent's last word on the configured addresses was,
/// and on whether VRRP gives way to another feature.
void checkVrrpConfig(const Rig& rig, Judge& judge, bool saidIncompatible, bool saidIgnored);
void checkPeerRouterMac(const Rig& rig, Judge& judge, bool driverToo);
/// Whether VRRP is configured beside Tesk or MLAG peer-MAC routing, which take the router MACs.
bool vrrpGivesWay(const Rig& rig);

// DriverChecks.cpp
void checkDriver(const Rig& rig, Judge& judge);
/// The sample rates that the driver was given.
void checkSampling(const Rig& rig, Judge& judge, const SampleWatch& watch);
/// The system port that takes the interface's state; a LAG's members leave theirs to the LAG.
std::optional<U16> stpPortOf(const Rig& rig, IntfId intf);
/// Whether a software LAG sends to the port while its interface is claimed by more than one LAG.
bool isContestedDestination(const Rig& rig, U16 sysPort);

// PublishedChecks.cpp
/// PIM's VLANs, the virtual cables, the slots' LAG hashing, sampling and snooping.
void checkPublished(const Rig& rig, Judge& judge);
/// The driver's sample count as it changed, with the times at which it did; and the register
/// value set by hand since the rate was last worked out (empty inside: no telling which came last).
struct SampleWatch {
  std::vector<std::pair<double, U64>> counts;
  /// The poll machine, and the time of the reading it had set last: the closing one, once sFlow
  /// is off.
  const void* poll = nullptr;
  std::optional<double> due;
  std::optional<std::optional<U32>> setByHand;
  Zyl::Link<SandSflowSm> rates;
  const void* requests = nullptr;
  const void* cli = nullptr;
  U32 request = 0;
  U32 byHand = 0;
};
/// After every change.
void watchSampleCount(const Rig& rig, SampleWatch& watch);
void checkSamplePoll(const Rig& rig, Judge& judge, const SampleWatch& watch);
/// `replaced`: the MAC that the routing status last replaced, while none of its handlers has run.
void checkOldRouterMac(const Rig& rig, Judge& judge, std::optional<Umbric::EthAddr> replaced);

// CableChecks.cpp
/// The TPID that the slices take and report; `looked`: the slices that the cable last gave it to.
void checkTpid(const Rig& rig, Judge& judge,
               const std::map<std::string, Zyl::Ptr<Zyl::PtrInterface>>& looked);
/// The cables' devices.
void checkVcableDevs(const Rig& rig, Judge& judge);
/// The programmed TPID, and the LAGs' mux ids.
void checkCableDriver(const Rig& rig, Judge& judge);

// FabricChecks.cpp
/// What the fabric monitor had done at the last look.
struct FabricWatch {
  Zyl::Link<SandMonitorSm> monitor;
  U32 generation = 0;
  U32 asked = 0;
  const void* requests = nullptr;
  double lastCompleted = 0;
  double lastCause = 0;
  /// The shortest interval in force since the last reset ended.
  double interval = 0;
  /// A fabric card handed over to an agent, known by when it was built, during the running reset.
  struct Holding {
    double built;
    U32 slot;
    double handedOver;
    bool operator==(const Holding&) const = default;
  };
  U32 heldDuring = 0;
  std::vector<Holding> held;
};
/// Notes the fabric cards that the present agent holds; after every change, as a card is handed
/// over in a change of its own, and so is seen with the agent it was handed to.
void watchFabricCardsHeld(const Rig& rig, FabricWatch& watch);
/// Judges a reset that began since the last look; after every change, as a reset is an action.
void watchFabricResets(const Rig& rig, Judge& judge, FabricWatch& watch);
void checkResetInterval(const Rig& rig, Judge& judge);

// AgentChecks.cpp
/// Hears each failure of the agent's own verification passes as it is made, and names its subject
/// while the state that made it still stands, with whether that subject had an id or a state
/// outstanding then.
class VerificationWatch : public Zyl::Journal::NotifieeConst {
 public:
  struct Heard {
    std::string subject;
    bool outstanding = false;
    /// The driver refused a call that would have written it.
    bool refused = false;
    /// Made by the watch's own repeat of the check.
    bool repeated = false;
  };

  VerificationWatch(const Rig& rig, Judge& judge);
  void onVerificationFailure(U32 sequence) override;
  /// What was heard of a failure still in the journal; none for one made while it was deaf.
  std::optional<Heard> heard(U32 sequence) const;
  /// Forgets what was heard of failures taken from the journal.
  void forgetBefore(U32 sequence);
  /// Notes the LAGs of each port as a settled round leaves them.
  void noteSettled();

  /// Whether the driver refused a call that writes the port's state in the topology, or the
  /// VLAN's topology, in this life.
  bool refusedState(U16 topologyId, U16 sysPort) const;
  bool refusedVlan(U16 vlan) const;
  /// Whether it refused a call that makes, binds or fills the device.
  bool refusedDevice(const std::string& device) const;

  /// While the judge runs the checks itself.
  bool deaf = false;

 private:
  /// Hears each call that the driver refuses.
  class Refusals : public SandDmaDriver::NotifieeConst {
   public:
    explicit Refusals(VerificationWatch& watch);
    void onRefusals() override;

   private:
    VerificationWatch& watch_;
  };

  void noteRefusal(const std::string& call);
  std::set<IntfId> lagsAtSettle(IntfId port) const;

  const Rig& rig_;
  Judge& judge_;
  Refusals refusals_{*this};
  std::set<std::pair<U16, U16>> refusedStates_;
  std::set<U16> refusedTopologies_;
  std::set<U16> refusedVlans_;
  std::set<std::string> refusedDevices_;
  std::map<IntfId, std::set<IntfId>> lagsAtSettle_;
  std::map<U32, Heard> heard_;
  /// Naming a subject runs the check again, and its own failures are not the agent's.
  bool naming_ = false;
};

void checkNothingEscaped(Judge& judge);
/// Comes last in its round, as it goes by the excuses that the other checks needed.
void checkVerification(const Rig& rig, Judge& judge, VerificationWatch& watch);
/// False while a member is overflowed or contested, or a LAG is not of the kind it should be.
bool isFitForHitlessRestart(const Rig& rig);
void checkHitlessRestart(Rig& rig, Judge& judge);

}  // namespace Simulation
