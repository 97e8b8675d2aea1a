/*
 * Completes the normal and the slow hardware-sync stage of an SSO switchover as the cards finish
 * syncing their shadows. The two status directories feed the set of known cards, and each card's
 * ZylSliceSm calls back when its sync is done. Card changes, finished syncs and the timer all lead
 * to evaluateSwitchoverStageCompletion, which judges one stage per call. The normal stage closes
 * when every card is synced or the deadline has passed; the slow stage then waits for the late
 * cards.
 */
#include "switchover/HwSync.gen.h"
#include "switchover/Stages.h"
#include "zyl/Activity.h"
#include "zyl/Log.h"

namespace Hardware::Sand {
namespace {

const Zyl::LogHandle REDUNDANCY_SYNC_SLOW(
    "REDUNDANCY_SYNC_SLOW", Zyl::LogSeverity::info,
    "During SSO switchover, %s took longer than expected to sync its hardware shadow.",
    "During SSO switchover cards have an expected timeframe to sync their hardware shadow. This "
    "card took longer than expected to sync its shadow.",
    Zyl::NoActionRequired);

// A stageExpiry of zero means that the normal stage has not begun, so there is nothing to judge
// yet.
constexpr double noDeadline = 0.0;

// A missing event counts as not complete, which handleInitialized relies on while it gathers the
// cards.
bool isComplete(const Zyl::Ptr<Stage::EventConfig>& event) {
  return event && event->complete(CorvaneSwitchoverHwSyncSm::switchoverInst());
}

/// The record is the caller's, so that it names the machine's function as every other record does.
void complete(const Zyl::Ptr<Stage::EventConfig>& event, const Zyl::String8& stage,
              const Halcyr::MsgDesc caller = Halcyr::MsgDesc::current()) {
  if (!event) return;
  ZYL_TRACE(ssoTraceHandle(), 1, "{} stage is complete.", stage);
  if (Halcyr::ring) [[unlikely]] {
    Halcyr::ring->add(
        caller, ssoRecord(caller.function_name(), Zyl::format("{} stage is complete.", stage)));
  }
  event->completeIs(CorvaneSwitchoverHwSyncSm::switchoverInst(), true);
}

}  // namespace

void CorvaneSwitchoverHwSyncSm::handleInitialized() {
  SSO_TRACE_ENTRY();
  // Without the events no stage can complete, so none does before every card is known.
  handleInitialStatusDir(fapStatusDir());
  handleInitialStatusDir(feStatusDir());
  Stage::AgentConfig& config = *switchoverAgentConfig();
  hwSyncNormalSwitchoverEventConfigIs(stageEvent(config, hwSyncNormalSwitchoverStageName()));
  hwSyncSlowSwitchoverEventConfigIs(stageEvent(config, hwSyncSlowSwitchoverStageName()));
  // This picks up a switchover that is already under way. If it sets the deadline and every card
  // is synced, the evaluation that follows closes the normal stage at once.
  handleSwitchoverStage();
  evaluateSwitchoverStageCompletion();
}

// The cards.

void CorvaneSwitchoverHwSyncSm::handleInitialStatusDir(const Zyl::PtrConst<Zyl::Dir>& statusDir) {
  SSO_TRACE_ENTRY(" statusDir={}", statusDir);
  if (!statusDir) return;
  SSO_RECORD("{}", statusDir->name());
  for (const auto& [name, entity] : statusDir->entityPtrIterator()) {
    SSO_RECORD(" handling {}", name);
    if (const auto status = Zyl::dynamicCast<const Cell::CellStatus>(entity)) cellStatusIs(status);
  }
}

void CorvaneSwitchoverHwSyncSm::zyl_handleFapStatusDir_entityPtr(const Zyl::Name& name) {
  handleCardStatusDir(fapStatusDir(), name);
}

void CorvaneSwitchoverHwSyncSm::zyl_handleFeStatusDir_entityPtr(const Zyl::Name& name) {
  handleCardStatusDir(feStatusDir(), name);
}

void CorvaneSwitchoverHwSyncSm::handleCardStatusDir(const Zyl::PtrConst<Zyl::Dir>& dir,
                                                    const Zyl::String& name) {
  SSO_TRACE_ENTRY(" dir={} name={}", dir, name);
  if (!dir) return;
  // An entry that has gone, or is not a CellStatus, drops the card.
  if (const auto status = Zyl::dynamicCast<const Cell::CellStatus>(dir->entityPtr(name))) {
    SSO_TRACE(8, "Creating new cellStatusPtr {}", name);
    cellStatusIs(status);
  } else {
    SSO_TRACE(8, "Deleting cellStatusPtr {}", name);
    cellStatusDel(name);
  }
  // A removal matters as well: the card that left may have been the last one pending.
  evaluateSwitchoverStageCompletion();
}

// Keeps a ZylSliceSm for a card as long as its status is known.
void CorvaneSwitchoverHwSyncSm::followCard(const Zyl::Name& name) {
  if (const auto status = cellStatus(name)) {
    sliceSmIs(status);
  } else {
    sliceSmDel(name);
  }
}

void CorvaneSwitchoverHwSyncSm::ZylSliceSm::handleInitialized() {
  SSO_TRACE_ENTRY();
  handleHwSsoShadowSyncComplete();
  initializedIs(true);
}

void CorvaneSwitchoverHwSyncSm::ZylSliceSm::handleHwSsoShadowSyncComplete() {
  SSO_TRACE_ENTRY(" cellName={}", name());
  // An unfinished sync cannot complete a stage, so it triggers no evaluation.
  if (!cellStatus() || !cellStatus()->hwSsoShadowSyncComplete()) return;
  if (const auto owner = hwSyncSm()) owner->evaluateSwitchoverStageCompletion();
}

// The stages.

void CorvaneSwitchoverHwSyncSm::handleSwitchoverStage(const Zyl::String8& stage) {
  SSO_TRACE_ENTRY(" stageName={}", stage);
  handleSwitchoverStage();
}

void CorvaneSwitchoverHwSyncSm::handleSwitchoverStage() {
  const auto status = redundancyStatus();
  if (!status) return;
  SSO_TRACE_ENTRY(" protocol={} mode={}", status->protocol(), status->mode());
  if (!isSwitchingOver(*status)) return;
  if (!status->switchoverStage(hwSyncNormalSwitchoverStageName()) &&
      !status->switchoverStage(hwSyncSlowSwitchoverStageName())) {
    return;
  }

  if (!isNormalStageComplete()) {
    // With the clock at 100 and a timeout of 30, the deadline is 130. An open normal stage is not
    // judged here; that is left to the timer or to the next card event.
    stageExpiryIs(Zyl::now() + hwSyncTimeout());
    wakeUpAt(stageExpiry());
  } else if (!isSlowStageComplete()) {
    evaluateSwitchoverStageCompletion();
  }
}

// The one timer serves both the deadline and the immediate second look that handleStageTimer asks
// for.
void CorvaneSwitchoverHwSyncSm::wakeUpAt(double time) {
  hwSyncNormalStageTimerIs(Zyl::activityManager().clock());
  zylHwSyncNormalStageTimer().timeMinIs(time);
}

void CorvaneSwitchoverHwSyncSm::handleStageTimer() {
  // Taken before the evaluation, so that the code below can tell whether this very run closed the
  // normal stage.
  const bool normalWasOpen = !isNormalStageComplete();
  evaluateSwitchoverStageCompletion();
  if (!normalWasOpen || !isNormalStageComplete() || isSlowStageComplete()) return;

  // A slow stage that has begun already will not be announced again, and with every card synced
  // nothing else would look at it.
  const auto status = redundancyStatus();
  // The second run finds the normal stage closed, evaluates the slow one and returns above, so the
  // timer does not keep rearming itself.
  if (status && status->switchoverStage(hwSyncSlowSwitchoverStageName())) wakeUpAt(Zyl::now());
}

/// Completes one stage at most.
void CorvaneSwitchoverHwSyncSm::evaluateSwitchoverStageCompletion() {
  SSO_TRACE_ENTRY();
  // If the normal stage closes in this call, the slow one is left for a later call.
  if (isNormalStageComplete()) {
    evaluateSlowStage();
  } else if (stageExpiry() != noDeadline) {
    evaluateNormalStage();
  } else {
    SSO_TRACE(0, "stageExpiry has not yet been set. Assuming that that the {} is not yet started.",
              hwSyncNormalSwitchoverStageName());
  }
}

void CorvaneSwitchoverHwSyncSm::evaluateNormalStage() {
  const bool expired = Zyl::now() >= stageExpiry();
  for (const auto& [card, status] : cellStatusIterator()) {
    if (status->hwSsoShadowSyncComplete()) continue;
    // Before the deadline, one unsynced card keeps the stage open. After it, the loop goes on so
    // that every late card is marked, and the stage completes regardless.
    if (!expired) return;
    SSO_TRACE(0, "{} did not complete hardware  shadow sync in time.", card);
    // The mark carries the late card over to evaluateSlowStage, which logs it.
    slowSyncLogMsgNeededIs(card, true);
  }
  complete(hwSyncNormalSwitchoverEventConfig(), hwSyncNormalSwitchoverStageName());
}

// The loop does not stop at a pending card, so late cards that have synced meanwhile are still
// logged.
void CorvaneSwitchoverHwSyncSm::evaluateSlowStage() {
  bool pending = false;
  for (const auto& [card, status] : cellStatusIterator()) {
    if (!status->hwSsoShadowSyncComplete()) {
      pending = true;
    } else if (slowSyncLogMsgNeeded(card)) {
      // The message appears when the late card finishes, and clearing the mark keeps it to one per
      // card. A card that does not finish is not logged here and holds the slow stage open.
      Zyl::log(REDUNDANCY_SYNC_SLOW, card);
      slowSyncLogMsgNeededIs(card, false);
    }
  }
  if (!pending) complete(hwSyncSlowSwitchoverEventConfig(), hwSyncSlowSwitchoverStageName());
}

bool CorvaneSwitchoverHwSyncSm::isNormalStageComplete() const {
  return isComplete(hwSyncNormalSwitchoverEventConfig());
}

bool CorvaneSwitchoverHwSyncSm::isSlowStageComplete() const {
  return isComplete(hwSyncSlowSwitchoverEventConfig());
}

}  // namespace Hardware::Sand
