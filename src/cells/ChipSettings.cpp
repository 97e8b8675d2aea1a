/*
 * Derives agent-wide chip settings and writes them to the status objects: the static control-plane
 * classes, the number of egress replication engines and the VOQ tail-drop threshold. A handler
 * whose inputs are absent returns without writing, so it has to run again once they arrive. The
 * classes wait for the oldest FAP type to be known.
 */
#include "agent/AgentSm.gen.h"
#include "cells/SlotRanges.h"
#include "driver/Helpers.h"
#include "types/Bundles.gen.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

constexpr const char* coppPolicyName = "copp-system-policy";

// The local system ports that carry control traffic: one class each, or a class per queue.
constexpr U32 firstSpecialPort = 9;
constexpr U32 specialPorts = 18;
// The special ports, 18 from 9, end at 26, so the generic ports 27 to 29 follow directly.
constexpr U32 firstGenericPort = 27;
constexpr U32 genericPorts = 3;
constexpr U32 classesPerGenericPort = 8;
constexpr U16 closingSpecialPorts[] = {26, 2, 98, 97};

/// The tail-drop setting is a percentage of this many bytes.
constexpr S64 fullVoqLength = 10'485'760;

}  // namespace

void AgentSm::handleOldestFapInSystem() {
  if (!sysStatus() || sysStatus()->oldestFapInSystem() == FapType::unknown) return;
  addStaticClasses(sysStatus()->oldestFapInSystem());
  // Until doInit the host may be yet to hand over the accelerator's status.
  if (initialized() || isSchanAccelEnabled()) handleSchanAccelEnabled();
}

void AgentSm::addStaticClasses(FapType fapType) {
  const auto hwStatus = qosState() ? qosState()->qosHwStatus() : nullptr;
  if (!hwStatus) return;
  const auto policy =
      hwStatus->pmapTypeIs(Qos::MapType::controlPlane)
          ->pmapIs(Qos::PolicyMapHwStatusKey(Qos::Direction::input, coppPolicyName));

  CoppStaticConfig config;
  // Writes whatever `config` holds at the time of the call. One `config` serves for the whole run,
  // so it must be filled anew before each call.
  const auto writeClass = [&] {
    hwStatus->coppStaticClassIs(config.staticType(), config.maxRate(), config.minRate(),
                                Qos::RateUnit::kbps, config.priority());
    policy->cmapIs(config.cmapName());
  };
  const auto addSpecialClass = [&](SystemPhyPortId port) {
    doGetSpecialSysPortParameters(port, config, ChipName::arad);
    writeClass();
  };

  for (const auto port : idRange<SystemPhyPortId>(firstSpecialPort, specialPorts)) {
    addSpecialClass(port);
  }
  for (const auto port : idRange<SystemPhyPortId>(firstGenericPort, genericPorts)) {
    for (U32 index = 0; index < classesPerGenericPort; ++index) {
      if (!doGetGenericClassParameters(port, index, config, ChipName::arad)) continue;
      // The parameters are Arad's whatever `fapType` says. The type only decides the filter: with
      // `arad` as the oldest FAP, classes that Arad does not support are left out.
      if (fapType == FapType::arad && !isClassSupported(config.staticType(), ChipName::arad)) {
        continue;
      }
      writeClass();
    }
  }
  for (const U16 port : closingSpecialPorts) addSpecialClass(SystemPhyPortId(port));
}

void AgentSm::handleAradNumEgressReplicationEngines() {
  if (!sysStatus() || !sysCliConfig()) return;
  sysStatus()->aradNumEgressReplicationEnginesIs(sysCliConfig()->aradNumEgressReplicationEngines());
}

void AgentSm::handleVoqTailDrop() {
  if (!initialized()) return;
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  if (!sysCliConfig() || !tevoStatus() || !tevoStatus()->tevoHwStatus()) return;
  // Multiplying before dividing keeps precision: 50 percent gives 5242880, while dividing first in
  // whole numbers would give 5242850.
  tevoStatus()->tevoHwStatus()->defHighThresholdIs(
      Tevo::QueueLength(sysCliConfig()->petraAVoqTailDrop() * fullVoqLength / 100));
}

}  // namespace Hardware::Sand
