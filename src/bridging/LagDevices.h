#pragma once

#include <set>

#include "driver/SandDmaLags.gen.h"

// The driver outlives the agent. These delete the LAGs and members in it that no longer agree with
// the system status, and leave the rest alone so that its traffic goes on. What is missing
// afterwards is added by the ordinary path.
namespace Hardware::Sand {

class LagStatus;
class Status;

/// Flags the devices that stay as kept.
void syncLagDevices(SandDmaLags& lags, const Status& sandStatus);

/// Deletes the devices that the start kept and that `claimed` does not name: their LAGs left
/// without anyone taking them up.
void dropUnclaimedLagDevices(SandDmaLags& lags, const std::set<Zyl::String8>& claimed);

/// `device` is a copy from `lags`; both are updated.
void syncLagMembers(SandDmaLags& lags, LagDevice& device, const LagStatus& lagStatus);

}  // namespace Hardware::Sand
