/*
 * Brings the driver's LAG devices in line with the system status by mark and sweep. syncLagDevices
 * has each LagStatus confirm its device and that device's members, then deletes the devices that
 * carry no kept flag. Devices and members are handled as copies, so a changed flag counts only
 * once the copy is written back to its container. An id or index that disagrees is not corrected
 * here but leads to deletion. The kept flags of the devices stay set afterwards, and
 * dropUnclaimedLagDevices relies on them.
 */
#include "bridging/LagDevices.h"

#include "bridging/Traces.h"
#include "driver/Driver.h"
#include "entities/SandLag.gen.h"
#include "entities/SandStatus.gen.h"

namespace Hardware::Sand {
namespace {

void flagMember(LagDevice& device, LagMemberDevice member, bool kept) {
  member.keptIs(kept);
  device.lagMemberDeviceIs(member);
}

void confirmMembers(LagDevice& device, const LagStatus& lagStatus) {
  // A member that an earlier pass confirmed may have left since.
  for (const auto& [name, member] : device.lagMemberDeviceIterator()) {
    flagMember(device, member, /*kept=*/false);
  }
  for (const auto& [port, id] : lagStatus.memberIdIterator()) {
    const LagMemberDevice member = device.lagMemberDevice(intfDeviceName(port));
    // An empty device name stands for a port that the driver does not hold as a member, so there
    // is nothing to flag or to sweep.
    if (member.memberDevName().empty()) continue;
    if (member.memberId() == id) {
      flagMember(device, member, /*kept=*/true);
      continue;
    }
    // The member keeps the kept=false from the loop above, so sweepMembers deletes it: an id of 3
    // in the driver against 5 in LagStatus is enough.
    ZYL_TRACE(lagTraceHandle(), 5,
              "syncLagMembers lag={} deviceName={} memberName={} memberDevName={}"
              " LagMemberId mismatch sand-dma={} LagStatus={}",
              lagStatus.name(), device.lagDevName(), port, member.memberDevName(),
              member.memberId(), id);
  }
}

void sweepMembers(LagDevice& device) {
  for (const auto& [name, member] : device.lagMemberDeviceIterator()) {
    if (member.kept()) continue;
    ZYL_TRACE(lagTraceHandle(), 5, "deleting member={} memberId={} from lag={}", name,
              member.memberId(), device.lagDevName());
    SAND_DMA_CALL(lagTraceHandle(),
                  sandDmaLagMemberDel(device.lagDevName(), member.memberId().value()));
    device.lagMemberDeviceDel(name);
  }
}

void confirmDevice(SandDmaLags& lags, const LagStatus& lagStatus) {
  const Zyl::String name = intfDeviceName(lagStatus.intfId());
  if (!lags.lagDeviceHas(name)) return;
  LagDevice device = lags.lagDevice(name);
  if (const LagId index = lagStatus.lagDestId().lagId(); device.lagId() != index) {
    ZYL_TRACE(lagTraceHandle(), 5,
              "handleInitialized lag={} shortLagName={} LagId mismatch sand-dma={} LagStatus={}",
              lagStatus.intfId(), name, device.lagId(), index);
    // Returning before the flag is set leaves the device to the sweep in syncLagDevices.
    return;
  }
  device.keptIs(true);
  syncLagMembers(lags, device, lagStatus);
  // syncLagMembers does not write the device back when it has no members, so the kept flag has to
  // be stored here.
  lags.lagDeviceIs(device);
}

}  // namespace

void syncLagDevices(SandDmaLags& lags, const Status& sandStatus) {
  if (lags.lagDeviceCount() == 0) return;
  for (const auto& [lag, lagStatus] : sandStatus.lagStatusIterator()) {
    confirmDevice(lags, *lagStatus);
  }
  // Has to wait until each LagStatus has been seen, since a device not yet confirmed looks the
  // same as one to delete.
  for (const auto& [name, device] : lags.lagDeviceIterator()) {
    if (device.kept()) continue;
    ZYL_TRACE(lagTraceHandle(), 5, "deleting lag={}", name);
    SAND_DMA_CALL(lagTraceHandle(), sandDmaIfdel(name));
    lags.lagDeviceDel(name);
  }
}

void dropUnclaimedLagDevices(SandDmaLags& lags, const std::set<Zyl::String8>& claimed) {
  for (const auto& [name, device] : lags.lagDeviceIterator()) {
    // A device without the kept flag was not confirmed by syncLagDevices, and is left alone here
    // whether claimed or not.
    if (!device.kept() || claimed.contains(name)) continue;
    ZYL_TRACE(lagTraceHandle(), 5, "deleting lag={}", name);
    SAND_DMA_CALL(lagTraceHandle(), sandDmaIfdel(name));
    lags.lagDeviceDel(name);
  }
}

void syncLagMembers(SandDmaLags& lags, LagDevice& device, const LagStatus& lagStatus) {
  ZYL_TRACE_ENTRY(lagTraceHandle(), 8);
  if (const LagId index = lagStatus.lagDestId().lagId(); device.lagId() != index) {
    ZYL_TRACE(lagTraceHandle(), 5,
              "syncLagMembers lag={} deviceName={} LagId mismatch sand-dma={} LagStatus={}",
              lagStatus.name(), device.lagDevName(), device.lagId(), index);
    // `device` is the caller's copy, so its name can still be read once the entry has left `lags`.
    lags.lagDeviceDel(device.lagDevName());
    SAND_DMA_CALL(lagTraceHandle(), sandDmaIfdel(device.lagDevName()));
    return;
  }
  if (device.lagMemberDeviceCount() == 0) return;
  confirmMembers(device, lagStatus);
  sweepMembers(device);
  lags.lagDeviceIs(device);
}

}  // namespace Hardware::Sand
