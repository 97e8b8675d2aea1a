// LAG devices and their members. The LAG table follows the configuration whatever the driver says.

#include "driver/Driver.h"
#include "halcyr/Halcyr.h"
#include "sanddma/SandDmaSm.gen.h"
#include "types/Simulation.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

// Keeps the low ten bits: 0x405 gives LAG id 5. The all-ones value has to be caught first, as the
// mask would turn it into the valid-looking id 1023.
LagId lagIdOfDestination(U32 destId) {
  constexpr U32 noHardwareLag = 0xffffffff;
  constexpr U32 lagIdMask = 0x3ff;
  return destId == noHardwareLag ? LagId::null() : LagId(destId & lagIdMask);
}

void recordSwitchPort(SandDmaLags& lags, const SandDmaConfig::SwitchPort& port, bool created) {
  const LagId lagId = lagIdOfDestination(port.destId());
  // Nobody writes the members and the routed port again when the MAC or the destination of a
  // port that this agent created changes: a LAG that gains or loses its hardware LAG keeps them.
  LagDevice record = created && lags.lagDeviceHas(port.ifName()) ? lags.lagDevice(port.ifName())
                                                                 : LagDevice(port.ifName(), lagId);
  // The id is set on both paths, because a record that was carried over still has the one from the
  // earlier destination.
  record.lagIdIs(lagId);
  record.keptIs(false);
  lags.lagDeviceIs(record);
}

void recordMember(SandDmaLags& lags, const SandDmaConfig::LagMember& member) {
  const LagMemberId memberId(member.memberId());
  ZYL_TRACE(sandDmaTraceHandle(), 8, "handleLagMember adding {} to {}", member.memberName(),
            member.lagName());
  // This is a copy, so the change takes effect only when lagDeviceIs writes it back.
  LagDevice record = lags.lagDevice(member.lagName());
  record.lagDevNameIs(member.lagName());  // The LAG may have had no record yet.
  record.lagMemberDeviceIs(LagMemberDevice(member.memberName(), memberId));
  lags.lagDeviceIs(record);
}

void forgetMember(SandDmaLags& lags, const SandDmaConfig::LagMember& member) {
  ZYL_TRACE(sandDmaTraceHandle(), 8, "handleLagMember deleting {} from {}", member.memberName(),
            member.lagName());
  // Without this check the write below would bring back a LAG that removeSwitchPort has already
  // dropped.
  if (!lags.lagDeviceHas(member.lagName())) return;
  LagDevice record = lags.lagDevice(member.lagName());
  record.lagMemberDeviceDel(member.memberName());
  lags.lagDeviceIs(record);
}

}  // namespace

void SandDmaSm::handleSwitchPort(const Zyl::String& ifName) {
  HALCYR_TIMED("handleSwitchPort ifName={}", ifName);
  ZYL_TRACE(sandDmaTraceHandle(), 8, "handleSwitchPort ifName={}", ifName);
  if (!config() || !status()) return;
  const SandDmaConfig::SwitchPort port = config()->switchPort(ifName);
  // An entry that has been deleted reads as a default one, with neither name nor MAC.
  if (port.ifName().empty() && port.macAddr().isZero()) {
    removeSwitchPort(ifName);
  } else {
    addSwitchPort(port);
  }
}

void SandDmaSm::addSwitchPort(const SandDmaConfig::SwitchPort& port) {
  ZYL_TRACE(sandDmaTraceHandle(), 8, "handleSwitchPort adding {}", port.ifName());
  // Kept members must be noted before recordSwitchPort, which starts an empty record for a port
  // this agent has not created and so loses their names. removeLagMember needs them later.
  const LagDevice found = status()->getSandDmaLags()->lagDevice(port.ifName());
  for (const auto& [name, member] : found.lagMemberDeviceIterator()) {
    if (member.kept()) inheritedMembers_.insert(name);
  }
  // The created flag is read here, before the driver's answer overwrites it below, so it tells of
  // the port's earlier state.
  recordSwitchPort(*status()->getSandDmaLags(), port,
                   status()->switchPort(port.ifName()).created());
  const int error = SAND_DMA_CALL(
      sandDmaTraceHandle(), sandDmaIfadd(port.ifName(), static_cast<int>(port.destId()),
                                         static_cast<int>(port.trafficClass()), port.pandrelName(),
                                         static_cast<int>(port.petraNum()), port.ctrl(),
                                         port.hwLag(), port.macAddr().stringValue()));
  // A failed call leaves the port marked as not created. A port-channel then still counts as
  // awaiting its switch port, and the next attempt starts its LAG record afresh.
  status()->switchPortIs(SandDmaStatus::SwitchPort(port.ifName(), /*created=*/error == 0));
}

void SandDmaSm::removeSwitchPort(const Zyl::String& ifName) {
  ZYL_TRACE(sandDmaTraceHandle(), 8, "handleSwitchPort deleting {}", ifName);
  status()->getSandDmaLags()->lagDeviceDel(ifName);
  // If the driver refuses, the status keeps the port, as the device has not been removed; the LAG
  // record is gone either way.
  if (SAND_DMA_CALL(sandDmaTraceHandle(), sandDmaIfdel(ifName)) != 0) return;
  status()->switchPortDel(ifName);
}

void SandDmaSm::handleLagMember(const Zyl::String& memberName) {
  HALCYR_TIMED("handleLagMember memberName={}", memberName);
  ZYL_TRACE(sandDmaTraceHandle(), 8, "handleLagMember memberName={}", memberName);
  if (!config() || !status()) return;
  const SandDmaConfig::LagMember member = config()->lagMember(memberName);
  // An entry that is merely gone names no LAG and no id: its writer follows up with `add` false.
  if (member.lagName().empty() && member.memberName().empty()) return;
  if (member.add()) {
    recordMember(*status()->getSandDmaLags(), member);
    // Under simulation only the LAG table changes, and the driver hears nothing of members.
    if (!underSimulation()) addLagMember(member);
  } else {
    forgetMember(*status()->getSandDmaLags(), member);
    if (!underSimulation()) removeLagMember(member);
  }
}

void SandDmaSm::addLagMember(const SandDmaConfig::LagMember& member) {
  const Zyl::String name = member.memberName();
  const Zyl::String lag = member.lagName();
  if (!hasKernelDevice(name)) {
    ZYL_TRACE(sandDmaTraceHandle(), 8, "handleLagMember deferred adding {} to {} in DMA driver",
              name, lag);
    HALCYR_RECORD("handleLagMember deferred adding {} to {}", name, lag);
    // handleInterfaceByName comes back to the marked member when its kernel device appears. The
    // LAG table lists it already.
    deferredLagMemberIs(name, true);
    return;
  }
  // The device exists, so a mark from an earlier attempt no longer applies; left in place, it
  // would make removeLagMember skip the driver.
  deferredLagMemberDel(name);
  ZYL_TRACE(sandDmaTraceHandle(), 8, "handleLagMember adding {} to {} in DMA driver", name, lag);
  const int error = SAND_DMA_CALL(
      sandDmaTraceHandle(), sandDmaLagMemberAdd(lag, name, static_cast<int>(member.memberId())));
  // The result is only recorded: a failure neither takes the member out of the LAG table nor
  // defers it.
  HALCYR_RECORD("sandDmaLagMemberAdd returned {}", error);
}

void SandDmaSm::removeLagMember(const SandDmaConfig::LagMember& member) {
  const Zyl::String name = member.memberName();
  const Zyl::String lag = member.lagName();
  // Erased whatever happens next, so that a member added again later under this name is not taken
  // for an inherited one.
  const bool inherited = inheritedMembers_.erase(name);
  // A deferred member was not handed over, so there is nothing to undo. An inherited one may be in
  // the driver from before even though it was deferred here, and its removal has to go through.
  // The deletion stands first in the condition so that the mark is cleared in both cases.
  if (deferredLagMemberDel(name) && !inherited) {
    ZYL_TRACE(sandDmaTraceHandle(), 8, "handleLagMember deleted deferred {} from {}", name, lag);
    return;
  }
  ZYL_TRACE(sandDmaTraceHandle(), 8, "handleLagMember deleting {} from {}", name, lag);
  const int error = SAND_DMA_CALL(sandDmaTraceHandle(),
                                  sandDmaLagMemberDel(lag, static_cast<int>(member.memberId())));
  HALCYR_RECORD("sandDmaLagMemberDel returned {}", error);
}

}  // namespace Hardware::Sand
