#pragma once

#include <functional>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "system/Checks.h"
#include "system/Dice.h"
#include "system/Excuses.h"
#include "system/Judge.h"
#include "system/Rig.h"

namespace Simulation {

enum class Driver { reliable, failing };

/// One life of a chassis. A step is a number that decides a change and its arguments, and does
/// nothing where that change would not be legal; so any steps can be left out of a run.
class Run {
 public:
  Run(Driver driver, U32 seed, Tally& tally);

  /// Throws a `Failure`.
  void take(U32 step);

  /// Tells of a change before it is made, as it may stop the process.
  template <class... Arguments>
  void tell(fmt::format_string<Zyl::TextOf<Arguments>...> change, const Arguments&... arguments) {
    story.push_back(Zyl::format(change, arguments...));
  }

  /// Counts a path that our own host never takes.
  void took(std::string_view path) { ++tally.paths[path]; }

  /// Brings the agent up if it is not, lets things settle and applies the rules.
  void check();
  void checkBesideMisbehavingCards();
  void compareWithFreshStart();
  void noteSlotChanges();
  using Slices = std::map<std::string, Zyl::Ptr<Zyl::PtrInterface>>;
  Slices slices() const;
  void buildAgent(bool slowCopier);
  void initAgent();
  void noteAgentStarted();
  /// Makes a change that may run a handler of the routing status (`runsHandler`: certainly).
  void followRouterMac(const std::function<void()>& event, bool runsHandler);
  /// Whether the agent's routing status machine is another than the last one seen.
  bool noteRoutingStatusStart();
  /// Whether the agent's routing status machine watches the chassis's routing flag of IPv6 or
  /// IPv4. It hears its inputs from when it is made, and a new agent's watches the chassis's.
  bool routingStatusHears(bool six) const;

  const Driver driver;
  Tally& tally;
  Rig rig;
  Judge judge;
  VerificationWatch verification{rig, judge};
  std::vector<std::string> story;
  /// The slots of the cards that published what they should not, until they are pulled.
  std::set<U32> misbehaving;
  /// Whether the running agent's last word on the configured VRRP addresses was that they clash.
  bool saidVrrpIncompatible = false;
  /// Whether its last word was that VRRP gives way to Tesk or MLAG peer-MAC routing.
  bool saidVrrpIgnored = false;
  std::function<void()> resumeTraces;
  /// The new MAC that the routing status last replaced, while none of its handlers has run since.
  std::optional<Umbric::EthAddr> routerMacReplaced;
  const void* routingStatusSeen = nullptr;
  /// Which of the re-pointed inputs a machine watches elsewhere until it is pointed back.
  std::optional<size_t> pointedElsewhere;
  /// The story's length at the last comparison with a fresh start, and whether the agent has been
  /// built anew since.
  size_t toldAtComparison = 0;
  /// The slices in the directory at the latest change of any slot's information, and that
  /// information.
  Slices slicesAtSlotChange;
  /// The slices that a change of the cable's groups has looked at since.
  Slices slicesLookedAt;
  /// Whether a slice that the cable last looked at is not the one in the directory now.
  bool slicesUnlookedSince() const;
  using SlotInformation = std::vector<std::tuple<std::string, int, double, double>>;
  SlotInformation slotInformation;
  bool builtSinceComparison = false;
  FabricWatch fabricWatch;
  SampleWatch sampleWatch;
  LinksUpWatch linksUpWatch;
  StageWatch stageWatch;
  /// The slices in the directory when the cable last gave them the TPID, and that TPID.
  Slices slicesAtTpidLook;
  U16 tpidAtLook = 0;
  /// The life's last round, which is always compared with a fresh start.
  bool lastRound = false;
};

/// Makes one random change, or none; see `Run`.
void change(Run& run, Dice& dice);

/// Makes that many changes. A failure is told with the fewest steps found that still lead to it; a
/// fatal one is printed with all of them.
std::optional<std::string> simulate(Driver driver, U32 seed, U32 changes, Tally& tally);

}  // namespace Simulation
