#pragma once

#include "agent/AgentSm.gen.h"
#include "monitor/SandMonitorSm.gen.h"
#include "support/ChassisTest.h"

namespace Hardware::Sand {

/// A chassis with a fabric and the default times: initial delay 300, delay after a problem 60,
/// reset interval 600, timeout 300, and windows of 10 (causes, FIFOs) and 30 (trailing problems).
class MonitorTest : public Testing::ChassisTest {
 protected:
  MonitorTest() { status->haveFabricIs(true); }

  /// Leaves the history empty.
  void startMonitoring() {
    chassis->startAgent();
    Testing::advance(config->initialFabricMonitoringDelay());
    takeHistory();
  }

  Testing::Lines takeHistory() {
    Testing::Lines texts;
    for (const auto& [_, text] : status->eventIterator()) texts.push_back(text);
    status->eventDelAll();
    return texts;
  }

  Zyl::Ptr<SandMonitorSm> monitor() const { return agent()->monitorSm(); }
  std::string state() const { return Zyl::text(monitor()->monitoringState()); }
  double wakeUpTime() const { return monitor()->zylFabricResetClock().timeMin(); }

  void reportProblem() { monitor()->doOnFapWithRqpDiscards("Fap"); }
  void reportCause() { monitor()->doOnFapWithChipResets("Fap"); }
  void requestReset() { chassis->sysCliReqConfig()->manualFabricResetGenIdInc(1); }

  const Zyl::Ptr<CliConfig> config = chassis->sysCliConfig();
  const Zyl::Ptr<Status> status = chassis->sysStatus();
};

}  // namespace Hardware::Sand
