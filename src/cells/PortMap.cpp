#include "cells/PortMap.h"

#include "agent/AgentSm.gen.h"
#include "cells/Admission.h"
#include "cells/CellSm.gen.h"
#include "cells/SlotRanges.h"
#include "driver/Helpers.h"
#include "entities/Lag.gen.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

namespace Hardware::Sand {
namespace {

using Cell::SysPortStatus;

constexpr const char* lagGroupName = "sand";

constexpr const char* foreignInterface =
    "systemPhyPortId( intfId ) - firstSystemPhyPortId() < numSystemPhyPortIds()";

// A local port exists on every FAP, so it is filed under ids that no FAP and no core has.
constexpr FapId localFapId(2047);
constexpr SystemCoreId localSystemCoreId(2047);

/// Copies one FAP and its ports into the port map.
class FapMapper {
 public:
  FapMapper(AgentSm& agent, CellSm& cell, const Cell::FapStatus& fap)
      : agent_(agent), cell_(cell), fap_(fap), status_(agent.sysStatus()), id_(fap.systemFapId()) {}

  void map() {
    status_->fapIdIs(fap_.name(), id_);
    status_->fapNameIs(id_, fap_.name());
    status_->fapTypeIs(id_, fap_.fapType());
    status_->fapRevisionIs(id_, fap_.fapRevision());
    status_->fapNumCoresIs(id_, fap_.numCores());
    agent_.doUpdateFapInFapmaskIdSet(id_, true);
    for (const auto& [sppid, port] : fap_.portStatusIterator()) {
      if (entersPortMap(sppid, *port)) mapPort(sppid, *port);
    }
  }

  void mapPort(SystemPhyPortId sppid, const SysPortStatus& port) {
    const bool ethernet = port.portType() == PortType::ethernet;
    const Umbric::IntfId intfId(port.intfName());
    const SystemPhyPortId former = status_->systemPhyPortId(intfId);
    const bool known = former == sppid;
    if (!known && !releaseFormerPairings(sppid, intfId, former)) return;

    if (!ethernet) {
      // Were the id still listed as a vanished Ethernet port, this port would be deleted for it.
      cell_.systemPhyPortIdEtherPortDel(sppid);
    } else {
      mapEthernet(sppid, intfId, port);
      // A full add has cleared the slot's cores, also those of ports that stay as they are.
      if (known && !agent_.invalidPortMap(cell_.slotId())) return mapCoreToFap(sppid, port);
    }

    status_->intfNameIs(sppid, intfId);
    mapRecirculation(sppid, port.recircPortType());
    mapCounters(sppid, port);
    const PortMap place = mapPlace(sppid, port);
    mapRole(sppid, port);
    status_->portMapToIntfIdIs(place, intfId);
    ZYL_TRACE(corvaneTraceHandle(), 5, "Adding {} to systemPhyPortId", intfId);
    // Last, because readers find a port by its interface.
    status_->systemPhyPortIdIs(intfId, sppid);
  }

 private:
  /// An interface has one system port, and a system port one interface. A card may move an
  /// interface between its own ports. One that a port of another slot holds stays with that port,
  /// unless the interface names this card. The port that loses out is refused, keeps nothing of
  /// what it was mapped as, and is tried again once the interface is free.
  bool releaseFormerPairings(SystemPhyPortId sppid, Umbric::IntfId intfId, SystemPhyPortId former) {
    bool taken = true;
    if (!former.isNull()) {
      ZYL_TRACE(corvaneTraceHandle(), 0, "systemSppid: {}, sppid: {}, {}, fapId: {}fapName: {}",
                former, sppid, intfId, id_, fap_.name());
      const bool ownSlots = former.isLocal() || holdsSystemPort(cell_.slotId(), former);
      if (!ownSlots && intfIdToLinecardName(intfId) == cell_.name()) {
        refuseClaimant(former, intfId);
      } else {
        taken =
            checkInput(Zyl::format("{} sppid:{}", cell_.name(), sppid), ownSlots, foreignInterface);
      }
      if (taken && status_->intfName(former) == intfId) {
        agent_.deletePortMappingHelper(status_, former);
      }
    }
    if (status_->intfNameHas(sppid) && status_->intfName(sppid) != intfId) {
      agent_.deletePortMappingHelper(status_, sppid);
    }
    if (!taken) cell_.refusedPortIs(intfId, sppid);
    return taken;
  }

  /// The port of another card that holds this card's interface gives it up, and waits for it as
  /// the card's own port would have.
  void refuseClaimant(SystemPhyPortId claimant, Umbric::IntfId intfId) {
    for (const auto& [slotId, card] : agent_.cellSmIterator()) {
      if (!holdsSystemPort(slotId, claimant)) continue;
      checkInput(Zyl::format("{} sppid:{}", card->name(), claimant), false, foreignInterface);
      card->refusedPortIs(intfId, claimant);
    }
  }

  void mapEthernet(SystemPhyPortId sppid, Umbric::IntfId intfId, const SysPortStatus& port) {
    ZYL_TRACE(corvaneTraceHandle(), 5,
              "   {} sppid:{} adding to local systemPhyPortIdEtherPort map", intfId, sppid);
    cell_.systemPhyPortIdEtherPortIs(sppid, true);
    status_->ethSpeedIs(sppid, ethSpeedOf(port.speed()));
    status_->primarySerdesIs(intfId, port.primarySerdes());
  }

  void mapRecirculation(SystemPhyPortId sppid, RecircPortType type) {
    if (type == RecircPortType::none) return;
    if (type == RecircPortType::l3Flood) status_->l3FloodPortIs(sppid, true);
    const RecircPort recircPort(id_, type);
    status_->recircPortSppidIs(sppid, recircPort);
    status_->recircPortIs(recircPort, sppid);
  }

  void mapCounters(SystemPhyPortId sppid, const SysPortStatus& port) {
    if (!sppid.isLocal() && !status_->statsIngressCounterId(sppid).isNull()) {
      // The port keeps the counter that it has been counted under, whatever the card says now.
      ZYL_TRACE(corvaneTraceHandle(), 2, "{} is still in Status::StatsIngressCounterId mapping",
                sppid);
    } else if (!port.statsIngressCounterId().isNull()) {
      status_->statsIngressCounterIdIs(sppid, port.statsIngressCounterId());
    }
    if (!port.statsEgressCounterId().isNull()) {
      status_->statsEgressCounterIdIs(sppid, port.statsEgressCounterId());
    }
  }

  void mapCoreToFap(SystemPhyPortId sppid, const SysPortStatus& port) {
    if (sppid.isLocal()) return;
    ZYL_TRACE(corvaneTraceHandle(), 5, "{} Adding coreIdToFapId( {}, {} )", port.intfName(),
              port.systemCoreId(), id_);
    status_->coreIdToFapIdIs(port.systemCoreId(), id_);
  }

  PortMap mapPlace(SystemPhyPortId sppid, const SysPortStatus& port) {
    const PortMap place(sppid.isLocal() ? localFapId : id_, port.fapPortId());
    const CoreMap core = sppid.isLocal() ? CoreMap(localSystemCoreId, LocalCoreId::null())
                                         : CoreMap(port.systemCoreId(), port.localCoreId());
    mapCoreToFap(sppid, port);
    status_->portMapIs(sppid, place);
    status_->systemCoreIdToLocalCoreIdIs(core.systemCoreId(), core.localCoreId());
    status_->coreMapIs(sppid, core);
    return place;
  }

  void mapRole(SystemPhyPortId sppid, const SysPortStatus& port) {
    if (port.portType() == PortType::erp) status_->erpIs(id_, sppid);
    if (port.portType() == PortType::olp) status_->olpIs(id_, sppid);
    if (const auto lagInput = agent_.hwLagInputConfig();
        lagInput && port.portType() == PortType::ethernet) {
      const auto group = lagInput->lagGroupIs(lagGroupName);
      lagInput->phyIntfIs(port.intfName())->lagGroupIs(group);
    }
  }

  AgentSm& agent_;
  CellSm& cell_;
  const Cell::FapStatus& fap_;
  const Zyl::Ptr<Status> status_;
  const FapId id_;
};

/// A card in the map whose slot is not stale. A stale slot is mapped in full at its next add.
bool isMappedAndCurrent(const AgentSm& agent, const CellSm& card) {
  return card.isReady() && !card.heldBack() && !agent.invalidPortMap(card.slotId()) &&
         agent.sysStatus()->slotInfo(card.name()).slotState() == SlotState::mapped;
}

/// Maps the refused port of `card` that asks for `intfId`, if the card still reports it so.
void mapRefusedPort(AgentSm& agent, CellSm& card, Umbric::IntfId intfId, SystemPhyPortId sppid) {
  for (const auto& [_, fap] : card.status()->fapStatusIterator()) {
    const auto port = fap->portStatus(sppid);
    if (!port) continue;
    if (Umbric::IntfId(port->intfName()) == intfId && entersPortMap(sppid, *port)) {
      FapMapper(agent, card, *fap).mapPort(sppid, *port);
    }
    return;
  }
}

/// A ready card gets an interface that it reports as soon as no other card's port holds it.
void grantReleasedInterfaces(AgentSm& agent) {
  const Status& status = *agent.sysStatus();
  for (const auto& [_, card] : agent.cellSmIterator()) {
    if (card->refusedPortCount() == 0 || !isMappedAndCurrent(agent, *card)) continue;
    for (const auto& [intfId, sppid] : card->refusedPortIterator()) {
      if (!status.systemPhyPortId(intfId).isNull()) continue;
      card->refusedPortDel(intfId);
      mapRefusedPort(agent, *card, intfId, sppid);
    }
  }
}

}  // namespace

void AgentSm::addAllPortsMappingHelper(const Zyl::Ptr<CellSm>& cellSm) {
  if (!sysStatus() || !cellSm || !cellSm->status()) return;
  ZYL_TRACE(corvaneTraceHandle(), 5, "{} addAllPortsMappingHelper()", cellSm->name());
  for (const auto& [sppid, _] : cellSm->systemPhyPortIdEtherPortIterator()) {
    ZYL_TRACE(corvaneTraceHandle(), 5,
              "   Removing sppid:{} from local systemPhyPortIdEtherPort map", sppid);
    cellSm->systemPhyPortIdEtherPortIs(sppid, false);
  }
  ZYL_INVARIANT(!sysStatus()->portMapValid(), "!systemStatus->portMapValid()");
  cellSm->refusedPortDelAll();
  for (const auto& [_, fap] : cellSm->status()->fapStatusIterator()) {
    FapMapper(*this, *cellSm, *fap).map();
  }
}

void AgentSm::deletePortMappingHelper(const Zyl::Ptr<Status>& status, SystemPhyPortId sppid) {
  if (!status) return;
  const Umbric::IntfId intfId = status->intfName(sppid);
  const bool hadSpeed = status->ethSpeed(sppid) != Interface::EthSpeed::unknown;
  ZYL_TRACE(corvaneTraceHandle(), 5, "deletePortMappingHelper() sppid:{}{} intfName:{}", sppid,
            hadSpeed ? " was in map" : " was not in map", intfId);

  // A live port may just have taken over this one's name, its place on the FAP or its
  // recirculation role. What is filed under such a key is that port's now.
  const PortMap place = status->portMap(sppid);
  const RecircPort recircPort = status->recircPortSppid(sppid);
  const SystemPhyPortId bearer = status->systemPhyPortId(intfId);
  const bool ownsName = bearer == sppid || bearer.isNull();
  const bool ownsPlace =
      status->portMapToIntfId(place) == intfId && (ownsName || status->portMap(bearer) != place);

  if (ownsName) status->systemPhyPortIdDel(intfId);
  ZYL_TRACE(corvaneTraceHandle(), 8, "Deleting recircPort {}", recircPort);
  if (ownsPlace) status->portMapToIntfIdDel(place);
  status->intfNameDel(sppid);
  status->portMapDel(sppid);
  status->coreMapDel(sppid);
  status->ethSpeedDel(sppid);
  if (ownsName) status->primarySerdesDel(intfId);
  status->statsIngressCounterIdDel(sppid);
  status->l3FloodPortDel(sppid);
  if (status->recircPort(recircPort) == sppid) status->recircPortDel(recircPort);
  status->recircPortSppidDel(sppid);
  if (ownsName && hwLagInputConfig()) hwLagInputConfig()->phyIntfDel(intfId.stringValue());
}

/// Declares the map valid, unless a slot is still stale. A map that the last agent left invalid may
/// hold stale entries anywhere, so it stays invalid until the start has reviewed it. Readers take
/// the new version as the sign of a changed map, so it moves last.
void AgentSm::publishPortMap() {
  grantReleasedInterfaces(*this);
  ZYL_TRACE(corvaneTraceHandle(), 5, "invalidPortMaps: {}", invalidPortMapCount());
  if (invalidPortMapCount() > 0 || !startingPortMapValid_.value_or(true)) return;
  sysStatus()->portMapValidIs(true);
  sysStatus()->portMapVersionNumberInc(1);
  ZYL_TRACE(corvaneTraceHandle(), 5, "portMapVersionNumber set to:{}",
            sysStatus()->portMapVersionNumber());
}

}  // namespace Hardware::Sand
