#include "system/Simulation.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "chassis/ByName.h"
#include "entities/VirtualCable.gen.h"
#include "support/Observe.h"
#include "system/Changes.h"
#include "system/Checks.h"
#include "system/Excuses.h"
#include "system/History.h"
#include "zyl/Activity.h"
#include "zyl/Trace.h"

namespace Simulation {
namespace {

using Steps = std::vector<U32>;

constexpr double secondsPerStep = 0.001;
constexpr double refusedShareOfCalls = 0.2;
/// SIM_COMPARE=0 leaves out the comparisons of each life with fresh starts on its inputs.
const bool comparesWithFreshStart = [] {
  const char* setting = std::getenv("SIM_COMPARE");
  return !setting || std::string_view(setting) != "0";
}();
/// Told lines at least between two comparisons with a fresh start before the last one: a fresh
/// start costs as much as many changes.
constexpr size_t storyBetweenComparisons = 800;

struct Recipe {
  Driver driver;
  U32 seed;
  U32 changes;
};

std::string report(const Recipe& recipe, const Run& run, const Failure& failure) {
  std::string text = fmt::format("Seed {} broke the rule \"{}\": {}\nThe steps:\n", recipe.seed,
                                 failure.rule, failure.detail);
  for (const std::string& line : run.story) text += "  " + line + '\n';
  return text + fmt::format(
                    "To replay: system-test --gtest_filter={}.{} --first-seed={} --seeds=1 "
                    "--steps={}\n",
                    testing::UnitTest::GetInstance()->current_test_suite()->name(),
                    testing::UnitTest::GetInstance()->current_test_info()->name(), recipe.seed,
                    recipe.changes);
}

/// Reports the run if the process is stopped under it.
class LastWords {
 public:
  LastWords(const Recipe& recipe, const Run& run) : recipe_(recipe), run_(run) {
    current_ = this;
    for (const int number : fatal) former_[number] = std::signal(number, speak);
  }

  ~LastWords() { restore(); }

 private:
  static constexpr std::array fatal{SIGABRT, SIGSEGV, SIGFPE};

  // Not safe in a signal handler, but the process is lost anyway.
  static void speak(int number) {
    current_->restore();
    const Failure failure{"the agent runs on", strsignal(number)};
    std::fputs(report(current_->recipe_, current_->run_, failure).c_str(), stderr);
  }

  void restore() const {
    for (const auto& [number, handler] : former_) std::signal(number, handler);
  }

  static inline const LastWords* current_ = nullptr;
  const Recipe& recipe_;
  const Run& run_;
  std::map<int, void (*)(int)> former_;
};

/// SIM_TRACE="SandLag/3" adds the agent's traces of the reported run to its report.
const char* const tracedFacilities = std::getenv("SIM_TRACE");

class Traces {
 public:
  Traces() { resume(); }
  ~Traces() {
    if (tracedFacilities) Zyl::traceStreamIs(nullptr);
  }

  /// A check's own capture switches the traces off.
  void resume() {
    if (!tracedFacilities) return;
    Zyl::traceLevelsIs(tracedFacilities);
    Zyl::traceStreamIs(&stream_);
  }

  std::string text() const { return stream_.str(); }

 private:
  std::ostringstream stream_;
};

struct Outcome {
  std::string rule;
  std::string report;
};

template <class Play>
std::optional<Outcome> attempt(const Recipe& recipe, Tally& tally, Play play) {
  Run run(recipe.driver, recipe.seed, tally);
  Traces traces;
  run.resumeTraces = [&] { traces.resume(); };
  const LastWords lastWords(recipe, run);
  Failure failure;
  try {
    play(run);
    run.lastRound = true;
    run.check();
    return std::nullopt;
  } catch (const Failure& broken) {
    failure = broken;
  } catch (const std::exception& raised) {
    failure = {"a legal change raises nothing", raised.what()};
  }
  Testing::takeVerificationFailures();
  Testing::takeEscapedExceptions();
  run.resumeTraces = nullptr;
  return Outcome{failure.rule, report(recipe, run, failure) + traces.text()};
}

/// Leaves out ever shorter stretches of the steps for as long as the same rule breaks.
Outcome shorten(const Recipe& recipe, Steps steps, Outcome outcome) {
  Tally uncounted;
  for (size_t stretch = steps.size() / 2; stretch > 0;) {
    const size_t before = steps.size();
    for (size_t end = steps.size(); end >= stretch; end -= stretch) {
      Steps fewer = steps;
      fewer.erase(fewer.begin() + (end - stretch), fewer.begin() + end);
      const auto again = attempt(recipe, uncounted, [&](Run& run) {
        for (const U32 step : fewer) run.take(step);
      });
      if (!again || again->rule != outcome.rule) continue;
      steps = fewer;
      outcome = *again;
    }
    if (steps.size() == before) stretch /= 2;
  }
  return outcome;
}

/// The agent's words on the VRRP configuration.
void hearVrrpConfig(Run& run) {
  for (const std::string& line : Testing::takeLog()) {
    if (line.starts_with("VRRP_CONFIGURED_ADDRESSES_INCOMPATIBLE:"))
      run.saidVrrpIncompatible = true;
    if (line.starts_with("VRRP_CONFIGURED_ADDRESSES_COMPATIBLE:")) run.saidVrrpIncompatible = false;
    if (line.starts_with("VRRP_AND_TESK_CONFIGURATION_CONFLICTING:") ||
        line.starts_with("VRRP_AND_MLAG_PEER_MAC_CONFIGURATION_CONFLICTING:"))
      run.saidVrrpIgnored = true;
    if (line.starts_with("VRRP_AND_TESK_CONFIGURATION_NO_LONGER_CONFLICTING:") ||
        line.starts_with("VRRP_AND_MLAG_PEER_MAC_CONFIGURATION_NO_LONGER_CONFLICTING:"))
      run.saidVrrpIgnored = false;
  }
}

}  // namespace

Run::Run(Driver driver, U32 seed, Tally& tally) : driver(driver), tally(tally), judge(tally) {
  if (driver == Driver::failing) rig.driver->failAtRandom(refusedShareOfCalls, seed);
}

void Run::take(U32 step) {
  Dice dice(step);
  Zyl::activityManager().spend(secondsPerStep);
  change(*this, dice);
  watchFabricResets(rig, judge, fabricWatch);
  watchFabricCardsHeld(rig, fabricWatch);
  watchSampleCount(rig, sampleWatch);
  watchLinksUpPasses(rig, linksUpWatch);
  watchStagePasses(rig, stageWatch);
  noteSlotChanges();
  grantExcuses(rig, judge);
  if (resumeTraces) resumeTraces();
}

void Run::buildAgent(bool slowCopier) {
  // A new agent speaks afresh.
  hearVrrpConfig(*this);
  saidVrrpIncompatible = false;
  saidVrrpIgnored = false;
  grantExcuses(rig, judge);
  tell("build the agent{}", slowCopier ? ", to copy one LAG a pass" : "");
  rig.buildAgent();
  noteAgentStarted();
  const Zyl::GenericIf copier = Host::byName(rig.chassis->creator())("lagStatusCodef");
  if (slowCopier) copier("backlogQuantumIs", 0.0);
}

/// What a new agent makes does not depend on what the one before it heard.
void Run::noteAgentStarted() {
  // A new machine may take the place in memory of the last one.
  routingStatusSeen = nullptr;
  sampleWatch.poll = nullptr;
  sampleWatch.due.reset();
  routerMacReplaced.reset();
  builtSinceComparison = true;
  // A new cable looks at every slice.
  slicesAtSlotChange = slices();
  slicesLookedAt.clear();
  slicesAtTpidLook = slicesAtSlotChange;
}

void Run::initAgent() {
  grantExcuses(rig, judge);
  tell("initialise the agent");
  followRouterMac([this] { rig.initAgent(); }, /*runsHandler=*/false);
  grantEmptyGroups(rig, judge);
}

void Run::check() {
  if (rig.phase() == Rig::Phase::stopped) buildAgent(/*slowCopier=*/false);
  if (rig.phase() == Rig::Phase::built) initAgent();
  handOverHeldCards(*this);
  pointInputsBack(*this);
  answerHeldCableRequests(*this);
  if (!misbehaving.empty()) checkBesideMisbehavingCards();
  pullMisbehavingCards(*this);
  grantExcuses(rig, judge);
  tell("settle and check");
  rig.settle();
  noteSlotChanges();
  noteRoutingStatusStart();
  grantExcuses(rig, judge);

  checkNothingEscaped(judge);
  checkIds(rig, judge);
  checkVrrp(rig, judge);
  hearVrrpConfig(*this);
  checkVrrpConfig(rig, judge, saidVrrpIncompatible, saidVrrpIgnored);
  checkPeerRouterMac(rig, judge, driver == Driver::reliable);
  // A refused call changes the driver alone: what the agent publishes holds all the same.
  checkPortMap(rig, judge);
  checkMacTableUpdater(rig, judge);
  checkFabricResets(rig, judge, fabricWatch);
  watchFabricResets(rig, judge, fabricWatch);
  checkResetInterval(rig, judge);
  checkLagDestinations(rig, judge);
  checkPublished(rig, judge);
  checkTpid(rig, judge, slicesAtTpidLook);
  checkOldRouterMac(rig, judge, routerMacReplaced);
  if (driver == Driver::reliable) {
    checkDriver(rig, judge);
    watchSampleCount(rig, sampleWatch);
    checkSampling(rig, judge, sampleWatch);
    checkSamplePoll(rig, judge, sampleWatch);
  }
  const bool wasDeaf = std::exchange(verification.deaf, true);
  // A refused call leaves the driver short of what verification reads back, for its subject only.
  checkVerification(rig, judge, verification);
  if (driver == Driver::reliable) compareWithFreshStart();
  verification.deaf = wasDeaf;
  judge.endRound();
}

/// The cable looks at the slice directory when a slot's information changes, and only then.
void Run::noteSlotChanges() {
  // The cable gives the slices the TPID when it changes, and when a slot's information does.
  if (const U16 tpid = rig.chassis->vcableConfig()->tpid(); tpid != tpidAtLook) {
    tpidAtLook = tpid;
    slicesAtTpidLook = slices();
  }
  SlotInformation information;
  for (const auto& [name, info] : rig.status->slotInfoIterator()) {
    information.emplace_back(name, static_cast<int>(info.slotState()), info.genIdTime(),
                             info.cardGenIdTime());
  }
  if (information == slotInformation) return;
  slotInformation = information;
  slicesAtSlotChange = slices();
  slicesLookedAt.clear();
  slicesAtTpidLook = slicesAtSlotChange;
}

bool Run::slicesUnlookedSince() const {
  const Slices now = slices();
  if (now != slicesAtSlotChange) return true;
  return std::ranges::any_of(slicesLookedAt, [&now](const auto& looked) {
    const auto found = now.find(looked.first);
    return found == now.end() || found->second != looked.second;
  });
}

/// By entity: a slice that went and came back under its name is another one.
Run::Slices Run::slices() const {
  Slices slices;
  for (const auto& [name, slice] : rig.chassis->vcableSliceConfigDir()->entityPtrIterator()) {
    slices.emplace(name, slice);
  }
  return slices;
}

/// After a start has settled, when much has been told since the last time, and at the end of the
/// life: a later change may heal what an earlier one broke.
void Run::compareWithFreshStart() {
  if (!comparesWithFreshStart) return;
  if (!lastRound &&
      (!builtSinceComparison || story.size() < toldAtComparison + storyBetweenComparisons))
    return;
  // An agent whose limits are away waits for them: it has not settled.
  if (limitsAway(rig)) return;
  builtSinceComparison = false;
  toldAtComparison = story.size();
  took("comparisons with a fresh start on the same inputs");
  noteSlotChanges();
  if (slicesUnlookedSince()) judge.grant(slicesUnlooked);
  if (routerMacReplaced) judge.grant(routerMacBefore, Zyl::text(*routerMacReplaced));
  watchLinksUpPasses(rig, linksUpWatch);
  if (linksUpPassPending(rig, linksUpWatch)) judge.grant(linksUpPassLater);
  watchStagePasses(rig, stageWatch);
  if (slowStagePassPending(rig, stageWatch)) judge.grant(slowStageLater);
  checkFreshStartAgrees(rig, judge);
}

/// The cards that behave are judged while the others are still there.
void Run::checkBesideMisbehavingCards() {
  grantExcuses(rig, judge);
  tell("settle and check beside the cards that published what they should not");
  rig.settle();
  noteSlotChanges();
  grantExcuses(rig, judge);
  checkNothingEscaped(judge);
  checkIds(rig, judge);
  checkPortMapBeside(rig, judge, misbehaving);
}

std::optional<std::string> simulate(Driver driver, U32 seed, U32 changes, Tally& tally) {
  const Recipe recipe{driver, seed, changes};
  std::mt19937 source(seed);
  Steps steps;
  const auto outcome = attempt(recipe, tally, [&](Run& run) {
    for (U32 made = 0; made < changes;) {
      const size_t told = run.story.size();
      run.take(steps.emplace_back(source()));
      if (run.story.size() == told) continue;
      ++made;
      ++tally.changes;
    }
  });
  if (!outcome) return std::nullopt;
  return shorten(recipe, steps, *outcome).report;
}

}  // namespace Simulation
