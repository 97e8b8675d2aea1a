#include "driver/Helpers.h"
#include "vcable/Common.h"
#include "vcable/LocalEntities.gen.h"
#include "vcable/SliceStatus.gen.h"
#include "zyl/Zyl.gen.h"

namespace Hardware::Sand {

void VcableSliceStatusDirSm::handleInitialized() {
  ZYL_TRACE_ENTRY(vcableTraceHandle(), 8);
  if (!sliceStatusDir()) return;
  for (const auto& [name, _] : sliceStatusDir()->entityPtrIterator()) handleSlice(name);
}

void VcableSliceStatusDirSm::handleSlice(const Zyl::String& name) {
  if (!sliceStatusDir()) return;
  const auto report = Zyl::dynamicCast<const VcableSliceStatus>(sliceStatusDir()->entityPtr(name));
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableSliceDirStatusSm::handleSlice({}) {}", name,
            report ? "added" : "deleted");

  if (sliceStatusSmHas(name)) {
    if (report && report == sliceStatusSm(name)->sliceStatus()) return;
    sliceStatusSmDel(name);
    cleanSliceStatus(name);
  }
  if (report) sliceStatusSmIs(name, report, aggStatus());
}

/// An interface goes with the card that holds it, whichever slice reported it.
void VcableSliceStatusDirSm::cleanSliceStatus(const Zyl::String& name) {
  for (const auto& [intf, _] : aggStatus()->muxIntfIterator()) {
    if (intfIdToLinecardName(intf) == name) aggStatus()->muxIntfDel(intf);
  }
  for (const auto& [intf, _] : aggStatus()->vcableIntfIterator()) {
    if (intfIdToLinecardName(intf) == name) aggStatus()->vcableIntfDel(intf);
  }
  aggStatus()->tpidDel(name);
}

void VcableSliceStatusSm::handleInitialized() {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableSliceStatusSm({})::handleInitialized", name());
  handleMuxIntf();
  handleVcableIntf();
  handleTpid();
  initializedIs(true);
}

void VcableSliceStatusSm::handleMuxIntf() {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableSliceStatusSm({})::handleMuxIntf", name());
  if (!sliceStatus()) return;
  for (const auto& [intf, _] : sliceStatus()->muxIntfIterator()) handleMuxIntf(intf);
}

void VcableSliceStatusSm::handleMuxIntf(Umbric::IntfId intf) {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableSliceStatusSm({})::handleMuxIntf {}", name(), intf);
  if (!sliceStatus()) return;
  if (sliceStatus()->muxIntf(intf)) {
    ZYL_TRACE(vcableTraceHandle(), 8, "add {} into agg status ", intf);
    aggStatus()->muxIntfIs(intf, true);
  } else {
    ZYL_TRACE(vcableTraceHandle(), 8, "delete mux:{} from agg status ", intf);
    aggStatus()->muxIntfDel(intf);
  }
}

void VcableSliceStatusSm::handleVcableIntf() {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableSliceStatusSm({})::handleVcableIntf", name());
  if (!sliceStatus()) return;
  for (const auto& [intf, _] : sliceStatus()->vcableIntfIterator()) handleVcableIntf(intf);
}

void VcableSliceStatusSm::handleVcableIntf(Umbric::IntfId intf) {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableSliceStatusSm({})::handleVcableIntf {}", name(), intf);
  if (!sliceStatus()) return;
  if (const VirtualCable::VcableIntf member = sliceStatus()->vcableIntf(intf); !member) {
    ZYL_TRACE(vcableTraceHandle(), 8, "delete {} from agg status", intf);
    aggStatus()->vcableIntfDel(intf);
  } else {
    ZYL_TRACE(vcableTraceHandle(), 8, "add {} into agg status", intf);
    aggStatus()->vcableIntfIs(member);
  }
}

void VcableSliceStatusSm::handleTpid() {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableSliceStatusSm({})::handleTpid", name());
  if (sliceStatus()) aggStatus()->tpidIs(name(), sliceStatus()->tpid());
}

}  // namespace Hardware::Sand
