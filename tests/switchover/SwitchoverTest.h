/*
 * Puts the redundancy status into a stateful switchover before a test starts its agent, so that
 * the test has only to begin stages and ask whether they completed.
 */
#pragma once

#include "entities/Cell.gen.h"
#include "entities/Redundancy.gen.h"
#include "entities/Stage.gen.h"
#include "support/ChassisTest.h"
#include "zyl/Zyl.gen.h"

namespace Testing {

/// A chassis whose supervisors are switching over; no stage has begun yet.
class SwitchoverTest : public ChassisTest {
 protected:
  SwitchoverTest() {
    redundancy->protocolIs(Redundancy::RedundancyProtocol::sso);
    redundancy->modeIs(Redundancy::RedundancyMode::switchover);
  }

  void begin(const std::string& stage) { redundancy->switchoverStageIs(stage, true); }

  // May also be asked about a stage that has not begun, which reads as not complete.
  bool complete(const std::string& stage) const {
    return chassis->switchoverAgentConfig()->eventIs("ForwardingAgent", stage)->complete("default");
  }

  const Zyl::Ptr<Redundancy::RedundancyStatus> redundancy = chassis->redundancyStatus();
};

}  // namespace Testing
