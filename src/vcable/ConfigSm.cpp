#include "driver/Helpers.h"
#include "vcable/Common.h"
#include "vcable/ConfigSm.gen.h"
#include "vcable/LocalEntities.gen.h"
#include "zyl/Zyl.gen.h"

namespace Hardware::Sand {

using Umbric::IntfId;
using VirtualCable::VcableGroup;
using VirtualCable::VcableIntf;

void VcableConfigSm::handleInitialized() {
  ZYL_TRACE_ENTRY(vcableTraceHandle(), 8);
  if (!config()) return;
  handleTpid();
  handleGroups();
  for (const auto& [_, entity] : sliceConfigDir()->entityPtrIterator()) {
    if (const auto slice = Zyl::dynamicCast<VcableSliceConfig>(entity)) removeLeftovers(*slice);
  }
  initializedIs(true);
}

void VcableConfigSm::removeLeftovers(VcableSliceConfig& slice) {
  for (const auto& [muxIntf, _] : slice.muxIntfIterator()) {
    if (config()->groupsHas(muxIntf)) continue;
    ZYL_TRACE(vcableTraceHandle(), 8, "leftover mux interface {}", muxIntf);
    slice.muxIntfDel(muxIntf);
  }
  for (const auto& [intf, _] : slice.vcableIntfIterator()) {
    if (localMap()->tunnelHas(intf)) continue;
    ZYL_TRACE(vcableTraceHandle(), 8, "leftover vcable interface {}", intf);
    slice.vcableIntfDel(intf);
  }
}

Zyl::Ptr<VcableSliceConfig> VcableConfigSm::sliceConfig(IntfId intf) {
  const Zyl::String8 sliceId = intfIdToLinecardName(intf);
  const auto slice = Zyl::dynamicCast<VcableSliceConfig>(sliceConfigDir()->entityPtr(sliceId));
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableConfigSm::sliceConfig {} sliceId: {} {}", intf, sliceId,
            slice ? "exists" : "not exists");
  return slice;
}

void VcableConfigSm::handleSlice(const Zyl::String& name) {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableConfigSm::handleSlice {}", name);
  handleTpid();
  handleGroups();
}

void VcableConfigSm::handleTpid() {
  if (!config()) return;
  const U16 tpid = config()->tpid();
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableConfigSm::handleTpid tpid: {}", tpid);
  for (const auto& [_, entity] : sliceConfigDir()->entityPtrIterator()) {
    if (const auto slice = Zyl::dynamicCast<VcableSliceConfig>(entity)) slice->tpidIs(tpid);
  }
}

void VcableConfigSm::handleGroups() {
  ZYL_TRACE_ENTRY(vcableTraceHandle(), 8);
  if (!config()) return;
  for (const auto& [muxIntf, _] : config()->groupsIterator()) handleGroups(muxIntf);
}

void VcableConfigSm::handleGroups(IntfId muxIntf) {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableConfigSm::handleGroups {}", muxIntf);
  if (!config() || muxIntf.empty()) return;
  const auto group = config()->groups(muxIntf);
  const auto muxSlice = sliceConfig(muxIntf);
  if (group && muxSlice) {
    splitGroup(*group, *muxSlice);
  } else {
    withdrawGroup(muxIntf, muxSlice);
  }
}

void VcableConfigSm::splitGroup(const VcableGroup& group, VcableSliceConfig& muxSlice) {
  muxSlice.muxIntfIs(group.muxIntf(), true);
  const auto localGroup = localMap()->groupIs(group.muxIntf());
  if (const auto watcher = zylVcableGroup(group.muxIntf())) watcher->handleVcableIntf();

  // A group that replaces another tells nobody of the members that it lacks.
  for (const auto& [intf, _] : localGroup->vcableIntfIterator()) {
    if (!group.vcableIntfHas(intf)) withdrawIntf(*localGroup, intf, sliceConfig(intf));
  }
}

void VcableConfigSm::withdrawGroup(IntfId muxIntf, const Zyl::Ptr<VcableSliceConfig>& muxSlice) {
  if (const auto localGroup = localMap()->group(muxIntf)) {
    for (const auto& [intf, _] : localGroup->vcableIntfIterator()) {
      withdrawIntf(*localGroup, intf, sliceConfig(intf));
    }
    localMap()->groupDel(muxIntf);
  }
  // The local map may be written by name too, so a tunnel need not belong to a member.
  for (const IntfId intf : localMap()->intfsOver(muxIntf)) localMap()->tunnelDel(intf);
  if (muxSlice) muxSlice->muxIntfDel(muxIntf);
}

void VcableConfigSm::ZylVcableGroup::handleVcableIntf() {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableConfigSm({})::handleVcableIntf", muxIntf());
  if (!notifier()) return;
  for (const auto& [intf, _] : notifier()->vcableIntfIterator()) handleVcableIntf(intf);
}

void VcableConfigSm::ZylVcableGroup::handleVcableIntf(IntfId intf) {
  const auto sm = vcableConfigSm();
  if (!sm || muxIntf().empty()) return;
  const VcableIntf member = notifier()->vcableIntf(intf);
  const auto localGroup = sm->localMap()->group(muxIntf());
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableConfigSm({})::handleVcableIntf {} {} localGroup:{}",
            muxIntf(), intf, member, localGroup ? "yes" : "no");
  if (!localGroup) return;

  const auto slice = sm->sliceConfig(intf);
  if (!slice || !member) {
    sm->withdrawIntf(*localGroup, intf, slice);
  } else {
    sm->splitIntf(*localGroup, member, *slice);
  }
}

void VcableConfigSm::splitIntf(VcableGroup& localGroup, const VcableIntf& member,
                               VcableSliceConfig& slice) {
  memberships_.emplace(member.intfId(), localGroup.muxIntf());
  slice.vcableIntfIs(member);
  localGroup.vcableIntfIs(member);
  localMap()->tunnelIs(VcableTunnel(localGroup.muxIntf(), member.tag(), member.intfId()));
}

/// An interface has one slice entry and one tunnel, however many groups name it. They go only with
/// the last of those groups.
void VcableConfigSm::withdrawIntf(VcableGroup& localGroup, IntfId intf,
                                  const Zyl::Ptr<VcableSliceConfig>& slice) {
  memberships_.erase({intf, localGroup.muxIntf()});
  localGroup.vcableIntfDel(intf);

  const IntfId owner = localMap()->tunnel(intf).muxIntfId();
  if (!owner.empty() && owner != localGroup.muxIntf()) return;

  if (const auto heir = localGroupOf(intf); heir && slice) {
    splitIntf(*heir, heir->vcableIntf(intf), *slice);
    return;
  }
  if (slice) slice->vcableIntfDel(intf);
  localMap()->tunnelDel(intf);
}

Zyl::Ptr<VcableGroup> VcableConfigSm::localGroupOf(IntfId intf) {
  const auto membership = memberships_.lower_bound({intf, IntfId()});
  if (membership == memberships_.end() || membership->first != intf) return nullptr;
  return localMap()->group(membership->second);
}

}  // namespace Hardware::Sand
