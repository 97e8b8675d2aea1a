/*
 * Gives a test its own chassis and reaches the agent's objects through it. The casts are
 * unchecked, so each accessor relies on the chassis holding the very type it names.
 */
#pragma once

#include "chassis/Card.gen.h"
#include "chassis/Chassis.gen.h"
#include "driver/Controls.gen.h"
#include "support/Observe.h"
#include "zyl/Singleton.h"

namespace Hardware::Sand {
// Only declared here, so a test that calls into one of these includes its generated header itself.
class AgentCreator;
class AgentSm;
class SandDmaConfig;
class SandDmaStatus;
}  // namespace Hardware::Sand

namespace Testing {

/// A fresh chassis, whose agent the test starts, with the agent's objects under their own types.
class ChassisTest : public testing::Test {
 protected:
  Zyl::Ptr<Hardware::Sand::AgentCreator> creator() const {
    return Zyl::uncheckedCast<Hardware::Sand::AgentCreator>(chassis->creator());
  }
  Zyl::Ptr<Hardware::Sand::AgentSm> agent() const {
    return Zyl::uncheckedCast<Hardware::Sand::AgentSm>(chassis->agentSm());
  }
  Zyl::Ptr<Hardware::Sand::SandDmaConfig> dmaConfig() const {
    return Zyl::uncheckedCast<Hardware::Sand::SandDmaConfig>(chassis->sandDmaConfig());
  }
  Zyl::Ptr<Hardware::Sand::SandDmaStatus> dmaStatus() const {
    return Zyl::uncheckedCast<Hardware::Sand::SandDmaStatus>(chassis->sandDmaStatus());
  }

  // Fetched anew for each test, since the listener in Main.cpp deletes the singletons before each.
  // Being declared first, it is released after the chassis.
  const Zyl::Ptr<Hardware::Sand::SandDmaDriver> driver =
      Zyl::singleton<Hardware::Sand::SandDmaDriver>();
  const Zyl::Ptr<Host::Chassis> chassis = Host::chassisFactory("chassis");
};

}  // namespace Testing
