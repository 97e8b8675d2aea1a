#pragma once

#include "driver/SandDmaLags.gen.h"

// The driver outlives the agent. These delete the LAGs and members in it that no longer agree with
// the system status, and leave the rest alone so that its traffic goes on. What is missing
// afterwards is added by the ordinary path.
namespace Hardware::Sand {

class LagStatus;
class Status;

/// Flags the devices that stay as kept.
void syncLagDevices(SandDmaLags& lags, const Status& sandStatus);

/// `device` is a copy from `lags`; both are updated.
void syncLagMembers(SandDmaLags& lags, LagDevice& device, const LagStatus& lagStatus);

}  // namespace Hardware::Sand
