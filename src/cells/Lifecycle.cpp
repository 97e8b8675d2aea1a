#include "agent/AgentSm.gen.h"
#include "cells/Admission.h"
#include "cells/CellSm.gen.h"
#include "monitor/SandMonitorSm.gen.h"
#include "types/Simulation.h"
#include "types/Traces.h"
#include "zyl/Attributes.h"
#include "zyl/Invariant.h"
#include "zyl/Singleton.h"

namespace Hardware::Sand {
namespace {

constexpr U64 flowsPerEgressPort = 768;

// A system with one line-card slot can spend all its ingress counters on that slot.
constexpr U32 singleSlotCountersPerPort = 8;
constexpr U32 singleSlotCounters = 1216;

void requireLinecardLimits(const FruConfig* sysFruConfig, const Status* sysStatus) {
  ZYL_INVARIANT(sysStatus->maxGlobalEgressPortsPerFap() > 0);
  ZYL_INVARIANT(sysFruConfig->maxGSysportsPerSlot() > 0);
  ZYL_INVARIANT(sysFruConfig->maxFapsInSystem() > 0);
  ZYL_INVARIANT(sysFruConfig->maxCoresInSystem() > 0);
  ZYL_INVARIANT(sysFruConfig->maxGSysportsInSystem() > 0);
  ZYL_INVARIANT(sysStatus->maxFapsInSystem() > 0);
  ZYL_INVARIANT(sysStatus->maxCoresInSystem() > 0);
  const U64 flowsPerFap = flowsPerEgressPort * sysStatus->maxGlobalEgressPortsPerFap();
  ZYL_INVARIANT(flowsPerFap < FlowId::max().value(), "flowsPerFap < FlowId::max()");
  const U64 ports = U64{sysFruConfig->maxGSysportsInSystem()} + Constants::maxLocalSysPorts();
  // clang-format off
  ZYL_INVARIANT(ports < SystemPhyPortId::voqSppidRegionSize(),
      "( sysFruConfig->maxGSysportsInSystem() + Constants::maxLocalSysPorts() ) < SystemPhyPortId::voqSppidRegionSize()");
  // clang-format on
}

void requireSystemLimits(const AgentSm& agent, bool forLinecard) {
  const auto limits = agent.sysFruConfig();
  const auto status = agent.sysStatus();
  Zyl::requirePresent(limits, AgentSm::zylTypeName, "sysFruConfig");
  Zyl::requirePresent(status, AgentSm::zylTypeName, "sysStatus");
  ZYL_INVARIANT(limits->minLinecardSlotId().value() > 0, "sysFruConfig->minLinecardSlotId() > 0");
  ZYL_INVARIANT(limits->maxLinecardSlotId().value() > 0, "sysFruConfig->maxLinecardSlotId() > 0");
  ZYL_TRACE(corvaneTraceHandle(), 1,
            "maxGSysportsPerSlot: {} maxGSysportsInSystem: {} maxGlobalEgressPortsPerFap: {}",
            limits->maxGSysportsPerSlot(), limits->maxGSysportsInSystem(),
            status->maxGlobalEgressPortsPerFap());
  if (forLinecard) requireLinecardLimits(limits.get(), status.get());
}

void publishCounterLayout(Status& status, const FruConfig& limits) {
  const bool singleSlot = limits.minLinecardSlotId() == limits.maxLinecardSlotId();
  status.statsIngressCountersPerSysportIs(singleSlot ? singleSlotCountersPerPort : 1);
  status.statsIngressCountersPerLinecardSlotIs(singleSlot ? singleSlotCounters
                                                          : limits.maxGSysportsPerSlot());
}

void remapStatsBuffers(const AgentSm& agent, const FruConfig& limits, const Cell::FruConfig& fru) {
  const auto stats = PandrelStats::PandrelStatsIs(agent.sysStatus(), limits.minLinecardSlotId(),
                                                  limits.maxLinecardSlotId());
  for (const auto& [name, pandrel] : fru.pandrelConfigIterator()) {
    for (const auto& [index, fap] : pandrel->fapConfigIterator()) {
      if (fap) stats->doMapPetraStatsBuf(fap->name(), /*remap=*/true, /*clear=*/true);
    }
  }
}

Zyl::Ptr<FruConfig> copyOfLimits(const FruConfig& limits) {
  const auto copy = fruConfigFactory(limits.name());
  copy->minLinecardSlotIdIs(limits.minLinecardSlotId());
  copy->maxLinecardSlotIdIs(limits.maxLinecardSlotId());
  copy->maxFapsInSystemIs(limits.maxFapsInSystem());
  copy->maxCoresInSystemIs(limits.maxCoresInSystem());
  copy->maxGSysportsPerSlotIs(limits.maxGSysportsPerSlot());
  copy->maxGSysportsInSystemIs(limits.maxGSysportsInSystem());
  copy->maxCoprocessorsPerCellIs(limits.maxCoprocessorsPerCell());
  return copy;
}

}  // namespace

void CellSm::handleInitialized() {
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::handleInitialized() slot {}", name(), slotId());
  const auto agent = agentSm();
  if (!agent || !fruConfig()) return;
  initializedIs(true);
  requireSystemLimits(*agent, hasFaps());
  publishCounterLayout(*agent->sysStatus(), *agent->systemLimits());

  // A card that an earlier agent configured keeps the generation it was asked for: handing it the
  // current one would reset it out of turn. A new card starts at the current generation, so that
  // it owes no fabric reset.
  const bool configured = sandConfig()->complete();
  handleFruConfigComplete();
  if (!configured) {
    sandConfig()->fabricResetStartTimeIs(Zyl::now());
    sandConfig()->fabricResetGenIdIs(agent->sysStatus()->fabricResetGenId());
  }

  handleCellHwState();
  handleSflowStatus();
  handleMacFlushPending();
  agent->tryUpdateSchanAccelHams(*this);
  if (isReady()) handleTableSyncReady();
  ZYL_TRACE(corvaneTraceHandle(), 0, "{} slot: {} pandrelConfigs: {} strellConfigs: {}", name(),
            slotId(), fruConfig()->pandrelConfigs(), fruConfig()->strellConfigs());
  agent->handleEcmpHashPolynomial();
}

void CellSm::handleFruConfigComplete() {
  ZYL_INVARIANT(initialized());
  const auto agent = hostingAgent();
  if (!agent || !fruConfig()) return;
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::handleFruConfigComplete() {}", name(),
            int{fruConfig()->complete()});
  if (!fruConfig()->complete() || !hasSoundDescription(*this)) return;

  const bool alone = fruConfig()->cellIsAlone();
  if (alone) {
    if (!checkInput(name(), agent->sysStatus()->fabricAvailable() <= 1,
                    "agentSm()->sysStatus()->fabricAvailable() <= 1")) {
      return;
    }
    agent->sysStatus()->fabricAvailableIs(1);
  }
  agent->sysStatus()->haveFabricIs(!alone || underSimulation());
  ZYL_INVARIANT(sandConfig());
  agent->doPushSystemConfig(this);
}

void CellSm::handleTableSyncReady() {}

void CellSm::doPrepareToDie() {
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::doPrepareToDie()", name());
  // None of what the card leaves behind needs the agent's configuration to go, and the card's
  // machine will not be back to take it once the configuration is handed back.
  const auto agent = agentSm();
  if (!agent || !agent->sysStatus()) return;
  const SlotType slotType = agent->sysStatus()->slotInfo(name()).slotType();
  if (agent->monitorSm() && slotType != SlotType::slotTypeUnknown) {
    agent->monitorSm()->doCardRemoved(name(), slotType);
  }
  agent->doRemoveCellFromSystemMappings(name(), SlotState::removed, /*notifyAgents=*/true);
  agent->vacateSlot(slotId(), /*notifyAgents=*/true);
  const auto limits = agent->systemLimits();
  if (fruConfig() && limits) remapStatsBuffers(*agent, *limits, *fruConfig());
  departingIs(true);
  agent->handleCardChange(this, /*exists=*/false);
  cellIp6TcamStateValidIs(false);
  handleIp6TcamStatus();
  agent->releaseVoqSchedBandwidth(*this);
}

/// Null once the agent is gone, or while it lacks the inputs that every card needs.
Zyl::Ptr<AgentSm> CellSm::hostingAgent() const {
  const auto agent = agentSm();
  return agent && agent->canHostCards() ? agent : nullptr;
}

bool AgentSm::canHostCards() const { return sysStatus() && sysFruConfig() && systemLimits(); }

/// The limits that the slots' ranges follow. Whatever must agree with those ranges reads them here
/// and not in the configuration, which may be written in place or replaced. Null until the agent
/// first holds a configuration.
Zyl::PtrConst<FruConfig> AgentSm::systemLimits() const { return systemLimits_; }

/// A card that completes its description, reports ready or changes its ports while the agent holds
/// no configuration is turned away. Whenever a configuration is handed back, the cards that waited
/// are given their ranges, the ready ones their place and the mapped ones their ports as they
/// report them now. The limits themselves are published once.
void AgentSm::handleSysFruConfig() {
  if (!sysFruConfig()) {
    heldLimits_ = false;
    return;
  }
  publishSystemLimits();
  if (heldLimits_) return;
  heldLimits_ = true;
  for (const auto& [_, card] : cellSmIterator()) {
    if (!card->initialized()) continue;
    if (!card->sandConfig()->complete() || card->heldBack()) {
      card->handleFruConfigComplete();
    } else if (sysStatus()->slotInfo(card->name()).slotState() == SlotState::mapped &&
               !card->isMappedAsReported(*sysStatus())) {
      card->handleInterfacesChangedGenId();
    }
  }
}

/// The slots' ranges are computed from these limits. They are published once, and as a copy:
/// limits given later, or written in place, would move the ranges of the cards already mapped.
void AgentSm::publishSystemLimits() {
  if (!sysFruConfig() || systemLimits_) return;
  systemLimits_ = copyOfLimits(*sysFruConfig());
  Zyl::singleton<SystemLimits>()->sysFruConfigIs(systemLimits_);
}

}  // namespace Hardware::Sand
