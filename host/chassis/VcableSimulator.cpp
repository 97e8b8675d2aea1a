/*
 * Simulates the hardware side of virtual cables. The simulator edits mux groups in its config, and
 * a mounted slice publishes its config and status entities in the simulator's directories. Answers
 * are driven by a clock: initialization schedules one, handleTime runs it unless stalled, and
 * answer() copies config into status and then deletes what config no longer holds.
 */
#include "chassis/VcableSimulator.gen.h"
#include "entities/SandVcable.gen.h"
#include "entities/VirtualCable.gen.h"
#include "zyl/Activity.h"
#include "zyl/Zyl.gen.h"

namespace Host {

using Umbric::IntfId;

Zyl::Ptr<VirtualCable::VcableGroup> VcableSimulator::groupIs(IntfId muxIntf) {
  if (!config()->groupsHas(muxIntf)) config()->groupsIs(VirtualCable::vcableGroupFactory(muxIntf));
  return config()->groups(muxIntf);
}

void VcableSimulator::groupDel(IntfId muxIntf) { config()->groupsDel(muxIntf); }

void VcableSimulator::memberIs(IntfId muxIntf, IntfId intf, U16 tag) {
  groupIs(muxIntf)->vcableIntfIs(VirtualCable::VcableIntf(tag, intf));
}

void VcableSimulator::memberDel(IntfId muxIntf, IntfId intf) {
  // Unlike groupIs, this lookup creates nothing, so deleting from an unknown group leaves no empty
  // group behind.
  if (const auto group = config()->groups(muxIntf)) group->vcableIntfDel(intf);
}

void VcableResponder::handleInitialized() {
  // scheduleAnswer sets a time on the clock, so the clock has to be in place first.
  clockIs(Zyl::activityManager().clock());
  scheduleAnswer();
}

void VcableResponder::scheduleAnswer() { zylClock().timeMinIs(0); }

void VcableResponder::handleTime() {
  // A stalled responder lets this wakeup pass without scheduling another, so status keeps its old
  // content until a later wakeup finds it running.
  if (!stalled()) answer();
}

void VcableSlice::mount() {
  const auto sliceConfig = Hardware::Sand::vcableSliceConfigFactory(name());
  configIs(sliceConfig);
  statusIs(Hardware::Sand::vcableSliceStatusFactory(name()));
  simulator()->sliceConfigDir()->entityPtrIs(name(), sliceConfig);
  simulator()->sliceStatusDir()->entityPtrIs(name(), status());
}

void VcableSlice::unmount() {
  // Without a simulator there are no directories to withdraw from.
  if (!simulator()) return;
  simulator()->sliceStatusDir()->entityPtrDel(name());
  simulator()->sliceConfigDir()->entityPtrDel(name());
}

void VcableSlice::answer() {
  status()->tpidIs(config()->tpid());
  for (const auto& [intf, flag] : config()->muxIntfIterator()) status()->muxIntfIs(intf, flag);
  for (const auto& [_, member] : config()->vcableIntfIterator()) status()->vcableIntfIs(member);
  // Stale entries are absent from config, so only a walk over status can find them.
  for (const auto& [intf, _] : status()->vcableIntfIterator()) {
    if (!config()->vcableIntfHas(intf)) status()->vcableIntfDel(intf);
  }
  for (const auto& [intf, _] : status()->muxIntfIterator()) {
    if (!config()->muxIntfHas(intf)) status()->muxIntfDel(intf);
  }
}

/// New translations are programmed before old ones go.
void VlanTranslator::answer() {
  for (const auto& [tunnel, flag] : vtConfig()->p2pTunnelIterator()) {
    vtStatus()->p2pTunnelIs(tunnel, flag);
  }
  for (const auto& [_, member] : vtConfig()->defaultEveIterator()) vtStatus()->defaultEveIs(member);
  for (const auto& [tunnel, _] : vtStatus()->p2pTunnelIterator()) {
    if (!vtConfig()->p2pTunnelHas(tunnel)) vtStatus()->p2pTunnelDel(tunnel);
  }
  for (const auto& [intf, _] : vtStatus()->defaultEveIterator()) {
    if (!vtConfig()->defaultEveHas(intf)) vtStatus()->defaultEveDel(intf);
  }
}

}  // namespace Host
