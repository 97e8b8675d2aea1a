#pragma once

#include <optional>
#include <string>

#include "bridging/BridgingSm.gen.h"
#include "system/Judge.h"
#include "system/Rig.h"

// The odd states that the agent is meant to leave, or is known to.
namespace Simulation {

inline constexpr Excuse overflowed{"a member that found its LAG full gets no id later"};
inline constexpr Excuse grewUnseen{
    "a software LAG that grew unseen and found no index waits for a member to change"};

inline constexpr Excuse awaitsCard{
    "a map found invalid at the start stays so until the cards have reported ready"};
inline constexpr Excuse waitsForLimits{
    "a card that comes ready or changes its ports while the limits are away waits for them"};
inline constexpr Excuse updaterPulledUnseen{
    "an updater that left unseen is struck off by the next line card"};

inline constexpr Excuse awaitsDevice{"it waits for its kernel device"};
inline constexpr Excuse mistakenForParent{
    "the repair at the start takes a bound sub-interface for its parent"};
inline constexpr Excuse heirWaits{
    "a VLAN keeps its last device while its next one is not in the kernel"};
inline constexpr Excuse lagBindingInherited{
    "the repair at the start binds a routed LAG whether or not it is placed"};
inline constexpr Excuse idFreedByActive{
    "a standby that never saw the active supervisor free an id leaves that id to it"};
inline constexpr Excuse mapInvalid{"the topologies follow a valid port map only"};
inline constexpr Excuse memberKeepsState{
    "a LAG member's own system port keeps the forwarding state that its own configuration gave it"};
inline constexpr Excuse conflictEndUntold{
    "VRRP and the feature it gave way to, ending at once for a reactor pointed elsewhere, are not "
    "told of"};
inline constexpr Excuse portShared{
    "a software LAG sends to a port that is not its own, and the last writer wins"};

inline constexpr Excuse callRefused{"the driver refused the call that would have written it"};

// What a fresh start on the same inputs may make otherwise.
inline constexpr Excuse fullLagHolder{"which member of a full LAG holds an id"};
inline constexpr Excuse waitingKind{
    "a LAG that waits for an index may be of either kind meanwhile"};
inline constexpr Excuse contestedWinner{"who wins a contested port"};
inline constexpr Excuse classUnmapped{
    "a traffic class that no COS maps to keeps the COS that the driver was last given for it"};
inline constexpr Excuse routerMacBefore{
    "the old virtual router MAC is the one before the latest change"};
inline constexpr Excuse registerValueOverridden{
    "the WRED register value overrides the sample rate's until the rate changes, or a start writes "
    "the rate's"};
inline constexpr Excuse sflowDropsLeft{
    "switching sFlow enforcement off disables the drops, which no start does"};
inline constexpr Excuse sflowRatesUnprogrammed{
    "the sFlow rates are programmed when they or their enforcement change, and switching "
    "enforcement off programs none"};
inline constexpr Excuse shutdownBeforeMonitoring{
    "the FE600s shut down follow their configuration at once on a change, and after a start once "
    "monitoring starts"};
inline constexpr Excuse linksUpPassLater{
    "the links-up monitor first passes 300 s after a start, and 30 s after a change of its scheme, "
    "then 30 s or 150 s after each pass"};
inline constexpr Excuse downCardCounted{
    "the links-up monitor counts the ports that a card gone down still publishes"};
inline constexpr Excuse coreKeepsFloor{
    "a core that has lost its links keeps the least bandwidth, which no pass writes for a core "
    "without an entry"};
inline constexpr Excuse coprocessorEntriesWait{
    "a slot's coprocessor entries wait for all its coprocessors to be ready again"};
inline constexpr Excuse statUnjudged{
    "a DMA engine's statistic that comes while the monitor runs is judged at its next count"};
inline constexpr Excuse countStartedSinceStart{
    "a DMA engine's count that the monitor started again lies in a fresh start's future"};
inline constexpr Excuse devicesOfUndescribedCards{
    "the driver devices of a line card not yet described in full go at a start, and only then"};
inline constexpr Excuse requestsNotReplayed{
    "clear-counters requests are not replayed, and a card's copy stays until its machine sees the "
    "card answer"};
inline constexpr Excuse sflowStateUntold{
    "a port's sFlow state stays as a watched card's status last told it"};
inline constexpr Excuse staticClassesGrow{
    "the static CoPP classes of every chip kind the system has had stay"};
inline constexpr Excuse lagModeAtStart{
    "the driver's LAG mode takes the chip kind of the system at the agent's start"};
inline constexpr Excuse setByFirstCard{
    "what the first card sets in the system status stays when the cards go"};
inline constexpr Excuse routedBefore{"a VLAN keeps the binding that one of its excuses allows"};
inline constexpr Excuse slowStageLater{
    "the slow cards' stage completes at a pass after the normal one, or at its deadline"};
inline constexpr Excuse normalStageAtDeadline{
    "a stage armed by a change of stage waits for the next pass, at the latest its deadline"};
inline constexpr Excuse egressCounterKept{
    "a port whose chip reports no egress counter keeps the one written for it before"};
inline constexpr Excuse emptyGroupStays{
    "a configured cable whose published members a start pruned stays published, empty"};
inline constexpr Excuse lastCableSplit{"a port in two cables goes with the one split last"};
inline constexpr Excuse interruptsAtNextReady{
    "a card ready when its machine is made gets its interrupt entries at its next ready"};
inline constexpr Excuse slicesUnlooked{
    "the cable looks at the slices again only when a slot's information changes"};
inline constexpr Excuse leftOnSlot{
    "a slot without a ready card keeps the identities of its last chips until the next one"};

/// Grants the excuses that the latest change has given cause for, and lets the lasting ones whose
/// conditions have gone lapse.
void grantExcuses(const Rig& rig, Judge& judge);

/// The class keeps the COS that the driver was last given for it, until it is given another.
void grantCosSent(const Rig& rig, Judge& judge, U32 tc);

/// A group that the start's pruning left empty stays published while it stays configured and empty.
void grantEmptyGroups(const Rig& rig, Judge& judge);

/// The static classes of the present oldest chip kind stay in the status, which outlives agents.
void grantOldestKind(const Rig& rig, Judge& judge);

/// When the links-up monitor next passes, and what it read and left when it last passed, as far as
/// the rounds can tell: nothing read while a change and a pass came within one round.
struct LinksUpWatch {
  double due = Zyl::endOfTime;
  size_t seen = 0;
  std::optional<size_t> readAtPass;
  std::string leftAtPass;
};
void watchLinksUpPasses(const Rig& rig, LinksUpWatch& watch);
/// Whether the links-up outputs may still show other inputs than the present ones: the monitor
/// has not passed since they changed, or since a card that went took its cores' entries, or it is
/// off.
bool linksUpPassPending(const Rig& rig, const LinksUpWatch& watch);

/// The hardware-sync machine and what it had heard at the last look, with whether it has heard
/// anything that runs a pass since the round in which it completed the normal stage: a change of
/// its cards, a change of stage while one of its stages is in progress, or its deadline. A round
/// that completes the normal stage is taken to end with that pass.
struct StageWatch {
  Zyl::Link<Zyl::PtrInterface> machine;
  bool normalDone = false;
  bool expired = false;
  size_t cards = 0;
  size_t stages = 0;
  bool passedSinceNormal = true;
};
void watchStagePasses(const Rig& rig, StageWatch& watch);
/// Whether the slow stage still waits for the pass after the one that completed the normal stage:
/// the machine has heard nothing since that runs one, and the slow stage has not begun (once it
/// has, the machine completes it without waiting for one).
bool slowStagePassPending(const Rig& rig, const StageWatch& watch);

/// Whether the running agent has had its chassis limits taken away.
bool limitsAway(const Rig& rig);
/// The card in the slot is served when the limits are handed back, or by the next agent.
void grantWaitForLimits(const Rig& rig, Judge& judge, U32 slot);

/// The machine that keeps the LAG's members, if the agent runs.
Zyl::Ptr<EthLagIntfStatusSm> lagMachine(const Rig& rig, IntfId lag);

/// Whether a LAG member has been granted that the system port keeps the state it gave it there.
bool memberKeptState(Judge& judge, const Zyl::Name& topology, U16 sysPort);

/// The port is not given an id later: not while the same machine keeps the LAG and the port stays
/// its member with no other claim on it. A restart, a change of kind or a new claim walks it again.
void grantOverflow(const Rig& rig, Judge& judge, IntfId lag, IntfId port);

}  // namespace Simulation
