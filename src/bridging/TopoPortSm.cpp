#include "bridging/LagStatusCollection.gen.h"
#include "bridging/Stp.h"
#include "bridging/Topology.gen.h"
#include "entities/SandLag.gen.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

constexpr U32 noStpSysPort = 0xffffffff;

U32 portOrNone(SystemPhyPortId id) { return id.isNull() ? noStpSysPort : id.value(); }

U32 getStpSysPortId(const Status& status, Umbric::IntfId intfId) {
  U32 sysPort = noStpSysPort;
  if (Umbric::PortChannelIntfId::isPortChannelIntfId(intfId)) {
    const auto lag = status.lagStatus(intfId);
    if (!lag) return noStpSysPort;
    const LagDestinationId destination = lag->lagDestId();
    sysPort = destination.hwLag()
                  ? lagIdToSysAggrPortId(status.oldestFapInSystem(), destination.lagId())
                  : portOrNone(destination.systemPhyPortId());
  } else {
    sysPort = portOrNone(status.systemPhyPortId(intfId));
  }
  ZYL_TRACE(topoTraceHandle(), 8, "getStpSysPortId {} {}", intfId, static_cast<U16>(sysPort));
  return sysPort;
}

}  // namespace

Zyl::Ptr<TopoSmManager> TopoPortSm::manager() const {
  const auto topology = topoSm();
  return topology ? topology->topoSmManager() : nullptr;
}

Zyl::Name TopoPortSm::topoName() const { return topoSm() ? topoSm()->name() : Zyl::Name(); }

SwTopoId TopoPortSm::topoId() const { return topoSm() ? topoSm()->topoId() : SwTopoId::null(); }

bool TopoPortSm::shouldForward() const {
  return portConfig() && portConfig()->state() == Bridging::Topology::PortState::forwarding;
}

bool TopoPortSm::isLagMember() const {
  const auto topologies = manager();
  const auto lags = topologies ? topologies->lagStatusCollectionSm() : nullptr;
  return lags && !lags->memberToLagMap(intfId()).empty();
}

U16 TopoPortSm::currentSysPort() const {
  const auto topologies = manager();
  const auto status = topologies ? topologies->sysStatus() : nullptr;
  if (!status) return noSysPort;
  const U16 sysPort = static_cast<U16>(getStpSysPortId(*status, intfId()));
  return leavesToOwner(*status, sysPort) ? noSysPort : sysPort;
}

/// A software LAG sends to a member's port. While the port holds no id in the LAG it is no member,
/// and its own machine, if it has one, writes its state there: the LAG leaves the port to it.
bool TopoPortSm::leavesToOwner(const Status& status, U16 sysPort) const {
  const auto topology = topoSm();
  if (!topology || !Umbric::PortChannelIntfId::isPortChannelIntfId(intfId()) ||
      !isPhysical(sysPort) || sysPort < SystemPhyPortId::min().value()) {
    return false;
  }
  const Umbric::IntfId owner = status.intfName(SystemPhyPortId(sysPort));
  const auto machine = owner.empty() ? nullptr : topology->topoPortSm(owner);
  const auto lag = status.lagStatus(intfId());
  return machine && !machine->isLagMember() && lag && !lag->memberIdHas(owner);
}

void TopoPortSm::moveTo(U16 sysPort) {
  if (Umbric::PortChannelIntfId::isPortChannelIntfId(intfId())) {
    if (const auto topology = topoSm()) topology->refileLag(intfId(), sysPortId(), sysPort);
  }
  sysPortIdIs(sysPort);
}

/// False, and nothing changed, when the configuration differs from the one followed.
bool TopoPortSm::adoptEqualConfig(const Zyl::PtrConst<Bridging::Topology::TopoPortConfig>& config) {
  if (!config || !portConfig() || config->state() != portConfig()->state()) return false;
  zylPortConfig().notifierIs(config);
  return true;
}

void TopoPortSm::handleInitialized() {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " port {}", intfId());
  initializedIs(true);
  moveTo(currentSysPort());
  handleState();
}

void TopoPortSm::handleState() {
  ZYL_INVARIANT(initialized());
  const auto topology = topoSm();
  if (!topology || !portConfig()) return;
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " port {} topo {} state {}", intfId(), topoName(),
                  portConfig()->state());
  doUpdateSandDmaStpState(shouldForward());
  topology->scheduleVerify();
}

void TopoPortSm::doUpdateSandDmaStpState(bool forwarding) {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " port {} forwarding {}", intfId(), int{forwarding});
  const auto topology = topoSm();
  if (sysPortId() == noSysPort || !topology) return;
  if (isLagMember()) {
    ZYL_TRACE(topoTraceHandle(), 8,
              "Sand dma stp state not updated for {} since it is LAG member port", intfId());
    return;
  }
  SAND_DMA_CALL(topoTraceHandle(),
                sandDmaTopoPortStateSet(stpStateHandle, topology->topoId().value(), sysPortId(),
                                        /*wholeTopology=*/false, forwarding));
}

void TopoPortSm::doUpdateSysPortId() {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " port {}", intfId());
  const U16 sysPort = currentSysPort();
  if (sysPort != sysPortId()) {
    leaveSysPort();
    moveTo(sysPort);
    handleState();
  } else if (isPhysical(sysPort)) {
    handleState();
  }
}

void TopoPortSm::doPrepareToDie() {
  ZYL_TRACE(topoTraceHandle(), 8, "TopoPortSm going away {} topo {} topoId={}", intfId(),
            topoName(), topoId());
  vacateSysPort();
}

/// A member's port is its LAG's to write, but one that the member no longer has is nobody's: it
/// would go on forwarding for whatever interface the port map gives it next.
void TopoPortSm::leaveSysPort() {
  const auto topology = topoSm();
  if (topology && isLagMember()) return topology->releaseSysPort(sysPortId(), intfId());
  vacateSysPort();
}

/// The system port stops forwarding, unless another port or LAG has taken it over.
void TopoPortSm::vacateSysPort() {
  const auto topology = topoSm();
  const bool writes = topology && sysPortId() != noSysPort && !isLagMember();
  if (writes && topology->handOver(sysPortId(), intfId())) return;
  doUpdateSandDmaStpState(/*forwarding=*/false);
}

}  // namespace Hardware::Sand
