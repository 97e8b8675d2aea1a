#include "driver/Driver.h"
#include "vcable/Common.h"
#include "vcable/LagDmaSm.gen.h"
#include "vcable/LocalEntities.gen.h"

namespace Hardware::Sand {
namespace {

constexpr U16 noMuxId = 0;

bool staysEnabled(const LagDevice& lag, const LagMemberDevice& member, const VcableDevs& enabled) {
  if (!member) return false;
  const Zyl::String8 name = member.memberDevName();
  return enabled.vcableDev(name) && lag.lagMemberDevice(name) == member;
}

/// The present member stays for as long as it can, so that the mux id changes only when it must.
LagMemberDevice chooseMember(const LagDevice& lag, const LagMemberDevice& present,
                             const VcableDevs& enabled) {
  if (enabled.vcableDevCount() == 0 || lag.lagMemberDeviceCount() == 0) {
    ZYL_TRACE(vcableTraceHandle(), 5, "number of virtualCableDevs:{} number of members for {}:{}",
              enabled.vcableDevCount(), lag.lagDevName(), lag.lagMemberDeviceCount());
    return {};
  }
  if (staysEnabled(lag, present, enabled)) return present;
  for (const auto& [name, member] : lag.lagMemberDeviceIterator()) {
    if (enabled.vcableDev(name)) return member;
  }
  return {};
}

void setMuxId(const Zyl::String& lagDevName, U16 muxId) {
  SAND_DMA_CALL(vcableTraceHandle(), sandDmaVcableSetMuxid(lagDevName, muxId));
}

}  // namespace

U16 VcableLagMap::dmaMemberId() const {
  return !member() ? noMuxId : static_cast<U16>(member().memberId().value() + 1);
}

/// The driver cannot be asked which mux ids an earlier agent left.
void VcableLagDmaSm::handleInitialized() {
  if (!sandDmaLagStatus()) return;
  indexLagDevice();
  for (const auto& [name, _] : sandDmaLagStatus()->lagDeviceIterator()) setMuxId(name, noMuxId);
  handleVcableDev();
}

void VcableLagDmaSm::handleLagDevice(const Zyl::String& lagDevName) {
  ZYL_TRACE(vcableTraceHandle(), 8, "VcableLagDmaSm::handleLagDevice {}", lagDevName);
  if (!sandDmaLagStatus() || !vcableDevs()) return;
  const LagDevice lag = sandDmaLagStatus()->lagDevice(lagDevName);
  if (!lag) {
    ZYL_TRACE(vcableTraceHandle(), 8, "{} is gone", lagDevName);
    lagMapDel(lagDevName);
    return;
  }

  const VcableLagMap stored = lagMap(lagDevName);
  const VcableLagMap choice(lagDevName, chooseMember(lag, stored.member(), *vcableDevs()));
  if (!choice.member()) {
    ZYL_TRACE(vcableTraceHandle(), 5, "no member is vcable-enabled for {}", lagDevName);
    if (!stored) return;
    lagMapDel(lagDevName);
    setMuxId(lagDevName, noMuxId);
  } else if (choice != stored) {
    ZYL_TRACE(vcableTraceHandle(), 5, "{}", choice);
    lagMapIs(choice);
    setMuxId(lagDevName, choice.dmaMemberId());
  }
}

void VcableLagDmaSm::handleVcableDev() {
  if (!vcableDevs()) return;
  for (const auto& [ifname, _] : vcableDevs()->vcableDevIterator()) handleVcableDev(ifname);
}

void VcableLagDmaSm::handleVcableDev(const Zyl::String& ifname) {
  if (const auto lagDevName = lagIndex_.lagOf(ifname)) handleLagDevice(*lagDevName);
}

void VcableLagDmaSm::indexLagDevice() {
  lagIndex_ = {};
  for (const auto& [name, lag] : sandDmaLagStatus()->lagDeviceIterator()) {
    lagIndex_.update(name, lag);
  }
}

void VcableLagDmaSm::indexLagDevice(const Zyl::String& lagDevName) {
  lagIndex_.update(lagDevName, sandDmaLagStatus()->lagDevice(lagDevName));
}

}  // namespace Hardware::Sand
