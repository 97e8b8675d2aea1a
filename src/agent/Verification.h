#pragma once

#include "zyl/Ptr.h"

namespace Hardware::Sand {

class AgentSm;

/// Asks for a verification pass at the next turn of the event loop. Does nothing without an agent
/// or while verification is off.
void doScheduleVerify(const Zyl::Ptr<AgentSm>& agent);

}  // namespace Hardware::Sand
