// When the fabric monitor may start a reset of its own accord.

#include <algorithm>
#include <cmath>

#include "agent/AgentSm.gen.h"
#include "entities/SandConfig.gen.h"
#include "system/Checks.h"

namespace Simulation {
namespace {

Zyl::Ptr<SandMonitorSm> monitorOf(const Rig& rig) {
  const auto agent = Zyl::uncheckedCast<AgentSm>(rig.chassis->agentSm());
  return agent ? agent->monitorSm() : nullptr;
}

/// The latest of the monitor's records that is not later than `time`: the one it holds now, or the
/// one it held at the last look.
double latestUntil(double now, double before, double time) { return now <= time ? now : before; }

/// A reset that nobody asked for follows a problem that no recent cause explains, and not inside
/// the interval after the last reset that the same agent ended. Monitoring that starts, or is
/// switched on again, after that reset ended waits for no interval.
void judgeAutomaticReset(const Rig& rig, Judge& judge, const FabricWatch& watch,
                         const SandMonitorSm& monitor) {
  const double start = rig.status->fabricResetLastOccurred();
  const double ended = latestUntil(monitor.fabricResetLastCompleted(), watch.lastCompleted, start);
  const double interval = std::min(watch.interval, rig.status->minFabricResetInterval());
  const bool startedSince = rig.status->monitoringStartTime() >= ended;
  judge
      .expect(
          "no automatic fabric reset inside the interval after the last one",
          std::isfinite(interval) && (ended == 0.0 || startedSince || start >= ended + interval))
      .about("at {}, {} after one ended at {}", start, interval, ended);
  const double cause = latestUntil(monitor.causeLastOccurred(), watch.lastCause, start);
  const double window = monitor.config()->ignoreFabricProblemsWindow();
  judge
      .expect("no automatic fabric reset follows a recent cause",
              cause == 0.0 || cause + window <= start)
      .about("at {}, a cause at {} in a window of {}", start, cause, window);
}

}  // namespace

void watchFabricResets(const Rig& rig, Judge& judge, FabricWatch& watch) {
  const auto monitor = monitorOf(rig);
  const U32 generation = rig.status->fabricResetGenId();
  const auto requests = monitor ? monitor->reqConfig() : nullptr;
  const U32 asked = requests ? requests->manualFabricResetGenId() : 0;
  // A new agent's interval starts afresh, and a request pointed elsewhere asks for a reset.
  const bool sameAgent = monitor && watch.monitor.lock() == monitor;
  const bool byHand = asked != watch.asked || requests.get() != watch.requests;
  if (sameAgent && generation != watch.generation && !byHand) {
    judgeAutomaticReset(rig, judge, watch, *monitor);
  }
  // An interval ends early when it is lowered, and a later raise does not bring it back.
  const double completed = monitor ? monitor->fabricResetLastCompleted() : 0.0;
  const double interval = rig.status->minFabricResetInterval();
  const bool sameInterval = sameAgent && completed == watch.lastCompleted;
  watch.interval = sameInterval ? std::min(watch.interval, interval) : interval;
  watch.monitor = monitor;
  watch.generation = generation;
  watch.asked = asked;
  watch.requests = requests.get();
  watch.lastCompleted = completed;
  watch.lastCause = monitor ? monitor->causeLastOccurred() : 0.0;
}

void watchFabricCardsHeld(const Rig& rig, FabricWatch& watch) {
  const U32 generation = rig.status->fabricResetGenId();
  if (watch.heldDuring != generation || generation == rig.status->fabricResetGenIdCompleted()) {
    watch.held.clear();
  }
  watch.heldDuring = generation;
  if (rig.phase() == Rig::Phase::stopped) return;
  const double built = Zyl::now() - rig.runningFor();
  for (const U32 slot : fabricSlots) {
    const auto card = rig.chassis->card(Fru::SlotId(slot));
    if (!card || card->handedOverAt() < built) continue;
    const FabricWatch::Holding held{built, slot, card->handedOverAt()};
    if (std::ranges::find(watch.held, held) == watch.held.end()) watch.held.push_back(held);
  }
}

void checkResetInterval(const Rig& rig, Judge& judge) {
  const auto monitor = monitorOf(rig);
  if (!monitor || monitor->monitoringState() == FabricMonitoringState::initialNoMonitoring) return;
  const double configured = monitor->config()->minFabricResetInterval();
  judge
      .expect("a monitor that has started keeps the configured reset interval",
              rig.status->minFabricResetInterval() == configured)
      .about("{} for {}", rig.status->minFabricResetInterval(), configured);
}

}  // namespace Simulation
