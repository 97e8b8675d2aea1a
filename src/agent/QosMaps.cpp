/*
 * Turns COS and DSCP values into traffic classes, sends them to the chip through the DMA calls and
 * keeps the reverse map from traffic class to COS. A configured class wins over the hardware
 * default. The handlers without an argument walk the whole range through the handler for one
 * value. Until qosProgrammable holds, the handlers return without effect.
 */
#include "agent/AgentSm.gen.h"
#include "driver/Driver.h"
#include "types/Bundles.gen.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

using Qos::Cos;
using Qos::Dscp;
using Qos::TrafficClass;

// Both ends are included; counting in int lets the loop pass a maximum such as 255, where an 8-bit
// counter would wrap.
template <class Value, class Visit>
void forEach(Visit visit) {
  for (int number = Value::min().value(); number <= Value::max().value(); ++number) {
    visit(Value(number));
  }
}

TrafficClass orDefault(TrafficClass configured, TrafficClass hwDefault) {
  return configured == TrafficClass::invalid() ? hwDefault : configured;
}

TrafficClass trafficClassOf(Cos cos, const Qos::Status& status, const Qos::HwStatus& hwStatus) {
  return orDefault(status.cosToTcMap(cos), hwStatus.defaultCosToTc(cos));
}

TrafficClass trafficClassOf(Dscp dscp, const Qos::Status& status, const Qos::HwStatus& hwStatus) {
  return orDefault(status.dscpToTcMap(dscp), hwStatus.defaultDscpToTc(dscp));
}

/// COS 1 is background traffic and ranks below COS 0.
TrafficClass initialTrafficClass(Cos cos) {
  // COS 0 gives class 1, COS 1 gives class 0, and 2 and above keep their number.
  return TrafficClass(cos.value() <= 1 ? 1 - cos.value() : cos.value());
}

}  // namespace

Zyl::PtrConst<Qos::HwStatus> AgentSm::qosHwStatus() const {
  return qosState() ? qosState()->qosHwStatus() : nullptr;
}

bool AgentSm::qosProgrammable() const {
  return initialized() && qosStatus() && qosHwStatus() && qosHwStatus()->ready();
}

void AgentSm::initializeTcToCosMap() {
  forEach<Cos>([this](Cos cos) { tcToCosMapIs(initialTrafficClass(cos), cos); });
}

/// Of several COS values with one traffic class the highest wins, by being written last.
void AgentSm::doReverseCosToTcMap() {
  // The reset comes first so that a class no COS maps to falls back to its initial COS. If COS 3
  // and 5 both map to class 3, entry 3 ends as 5.
  initializeTcToCosMap();
  if (!qosStatus() || !qosHwStatus()) return;
  forEach<Cos>([this](Cos cos) {
    const TrafficClass tc = trafficClassOf(cos, *qosStatus(), *qosHwStatus());
    tcToCosMapIs(tc, cos);
    SAND_DMA_CALL(corvaneTraceHandle(), sandDmaSetTcToCos(tc.value(), cos.value()));
  });
}

void AgentSm::handleCosToTcMap(Cos cos) {
  if (!qosProgrammable() || cos == Cos::invalid()) return;
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  const TrafficClass tc = trafficClassOf(cos, *qosStatus(), *qosHwStatus());
  SAND_DMA_CALL(corvaneTraceHandle(), sandDmaSetCosToTc(cos.value(), tc.value()));
  // Moving one COS can leave its old class to another COS, so the reverse map is rebuilt whole.
  doReverseCosToTcMap();
}

void AgentSm::handleCosToTcMap() {
  if (!qosProgrammable()) return;
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  forEach<Cos>([this](Cos cos) { handleCosToTcMap(cos); });
}

void AgentSm::handleDscpToTcMap(Dscp dscp) {
  if (!qosProgrammable()) return;
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  const TrafficClass tc = trafficClassOf(dscp, *qosStatus(), *qosHwStatus());
  SAND_DMA_CALL(corvaneTraceHandle(), sandDmaSetDscpToTc(dscp.value(), tc.value()));
}

void AgentSm::handleDscpToTcMap() {
  if (!qosProgrammable()) return;
  ZYL_TRACE_ENTRY(corvaneTraceHandle(), 8);
  forEach<Dscp>([this](Dscp dscp) { handleDscpToTcMap(dscp); });
}

}  // namespace Hardware::Sand
