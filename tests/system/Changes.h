#pragma once

#include "system/Simulation.h"

// The changes that one file makes and another gathers or extends. Each does nothing where it would
// not be legal, as every change does.
namespace Simulation {

// Changes.cpp
void addLag(Run& run, Dice& dice);
void removeLag(Run& run, Dice& dice);
void joinLag(Run& run, Dice& dice, IntfId lag);
void leaveLag(Run& run, Dice& dice, IntfId lag);
void configurePort(Run& run, Dice& dice);
void dropPortConfig(Run& run, Dice& dice);
Zyl::Ptr<Bridging::Topology::TopoConfig> someTopology(Run& run, Dice& dice);
void setPortState(Run& run, Dice& dice, const Zyl::Ptr<Bridging::Topology::TopoConfig>& topology);
void removeTopologyPort(Run& run, Dice& dice,
                        const Zyl::Ptr<Bridging::Topology::TopoConfig>& topology);
/// Without `removals`, only adds and changes entries.
void changeIpInterface(Run& run, Dice& dice, bool removals = true);
void changeVirtualCable(Run& run, Dice& dice, bool removals = true);
/// One entry of the COS or the DSCP map.
void changeQosMap(Run& run, Dice& dice, bool cos);

// Features.cpp
/// Without `removals`, only adds profiles.
void changeHashingProfiles(Run& run, Dice& dice, bool removals = true);
void changeHashingField(Run& run, Dice& dice);
/// Without `removals`, only names profiles.
void changeSlotHashing(Run& run, Dice& dice, bool removals = true);
void changeSampling(Run& run, Dice& dice);
void changeSnooping(Run& run, Dice& dice);
void changeVrrpConfig(Run& run, Dice& dice);

// Notices.cpp: several changes of one collection, which its watcher hears of as a whole.
void noticeLags(Run& run, Dice& dice);
void noticeLagMembers(Run& run, Dice& dice);
void noticePortConfigs(Run& run, Dice& dice);
void noticeTopologyPorts(Run& run, Dice& dice);
void noticeIpInterfaces(Run& run, Dice& dice);
void noticePimGroups(Run& run, Dice& dice);
void noticeQosMaps(Run& run, Dice& dice);
void noticeHashingProfiles(Run& run, Dice& dice);
void noticeSlotHashing(Run& run, Dice& dice);
void noticeVrrpInterfaces(Run& run, Dice& dice);
void noticeVrrpGroups(Run& run, Dice& dice);
void noticeVrrpAddresses(Run& run, Dice& dice);

// Settings.cpp
void changeMlagConfig(Run& run, Dice& dice);
void changeMlagStatus(Run& run, Dice& dice);
void changeTeskConfig(Run& run, Dice& dice);
void changeFabricSettings(Run& run, Dice& dice);
void followOldestFap(Run& run, Dice& dice);
void changeCliConfig(Run& run, Dice& dice);
void makeCliRequest(Run& run, Dice& dice);
void changeCoprocessor(Run& run, Dice& dice);
void changeDmaHealthConfig(Run& run, Dice& dice);
void changeCpuFabricCounters(Run& run, Dice& dice);
void changeLinkStatus(Run& run, Dice& dice);
void runAgentCommand(Run& run, Dice& dice);
void receiveSamples(Run& run, Dice& dice);
void changeCardSflow(Run& run, Dice& dice);

// Repointing.cpp
void repointInput(Run& run, Dice& dice);
/// Before a round is judged: the rules hold for the inputs that the machines are meant to watch.
void pointInputsBack(Run& run);
void repointFruConfig(Run& run, Dice& dice);

// UntidyHost.cpp
/// Leaves the cards to `handOverLate` from the next start on, and those inserted meanwhile.
void holdCardsBack(Run& run);
void handOverLate(Run& run, Dice& dice);
/// Before a round is judged: the rules hold for a chassis whose cards have all been handed over.
void handOverHeldCards(Run& run);
void abortStart(Run& run, Dice& dice);
void forgetUnseenPortChange(Run& run, Dice& dice);
void restartDuringReset(Run& run, Dice& dice);
void takeLimitsAway(Run& run, Dice& dice);
void writeLimitsInPlace(Run& run, Dice& dice);
void answerCablesOutOfOrder(Run& run, Dice& dice);
/// Before a round is judged: the rules hold once the cable's neighbours have answered.
void answerHeldCableRequests(Run& run);

// LagLimits.cpp
void changeLagLimits(Run& run, Dice& dice);

// Tampering.cpp
void tamper(Run& run, Dice& dice);

// Misbehaviour.cpp
void misbehave(Run& run, Dice& dice);
/// Before a round is judged: the rules hold for the cards that behave.
void pullMisbehavingCards(Run& run);

}  // namespace Simulation
