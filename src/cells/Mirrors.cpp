#include "agent/AgentSm.gen.h"
#include "cells/CellSm.gen.h"
#include "driver/Helpers.h"
#include "types/Traces.h"
#include "zyl/Invariant.h"

// What a card says about itself, copied to where the rest of the system looks for it.
namespace Hardware::Sand {

void CellSm::handleMtu(Umbric::IntfId ethIntf) {
  if (!status() || !hwStatus()) return;
  if (const U32 mtu = status()->mtu(ethIntf); mtu != 0) {
    hwStatus()->mtuIs(ethIntf, mtu);
  } else {
    hwStatus()->mtuDel(ethIntf);
  }
}

void CellSm::updateMtu(bool add) {
  if (!status() || !hwStatus()) return;
  for (const auto& [ethIntf, mtu] : status()->mtuIterator()) {
    if (add) {
      hwStatus()->mtuIs(ethIntf, mtu);
    } else {
      hwStatus()->mtuDel(ethIntf);
    }
  }
}

/// A card's machine takes its MTUs along when it goes, but a card that leaves while no agent runs,
/// or before its hand-over, has no machine here to do so. An interface keeps its MTU while a card
/// of its name is configured or handed over, or a handed-over card reports it.
void AgentSm::forgetDepartedCardsMtu() {
  if (!sysStatus()) return;
  const auto isOwned = [&](Umbric::IntfId ethIntf) {
    const Zyl::String8 cellName = intfIdToLinecardName(ethIntf);
    if (sysSliceConfig() && sysSliceConfig()->cellConfigHas(cellName)) return true;
    for (const auto& [_, card] : cellSmIterator()) {
      if (card->name() == cellName || (card->status() && card->status()->mtuHas(ethIntf))) {
        return true;
      }
    }
    return false;
  };
  for (const auto& [ethIntf, _] : sysStatus()->mtuIterator()) {
    if (!isOwned(ethIntf)) sysStatus()->mtuDel(ethIntf);
  }
}

void CellSm::handleUniLinkSendReceiveStatus(Umbric::IntfId ethIntf) {
  ZYL_TRACE(corvaneTraceHandle(), 1, "{}CellSm::handleUniLinkSendReceiveStatus() ethIntf {}",
            name(), ethIntf);
  if (!status() || !hwStatus()) return;
  if (status()->uniLinkSendReceiveStatus(ethIntf)) {
    ZYL_TRACE(corvaneTraceHandle(), 5,
              "{}handleUniLinkSendReceiveStatus enable uni-directional send-receive status",
              name());
    hwStatus()->uniLinkSendReceiveStatusIs(ethIntf, true);
  } else {
    ZYL_TRACE(corvaneTraceHandle(), 5,
              "{}handleUniLinkSendReceiveStatus disable uni-directional send-receive status",
              name());
    hwStatus()->uniLinkSendReceiveStatusDel(ethIntf);
  }
}

/// The system has one flag for all cards: the last card to speak decides it.
void CellSm::handleMacFlushPending() {
  ZYL_INVARIANT(initialized());
  if (status() && hwStatus()) hwStatus()->macFlushPendingIs(status()->macFlushPending());
}

void CellSm::handleSflowStatus() {
  ZYL_INVARIANT(initialized());
  ZYL_TRACE(corvaneTraceHandle(), 1, "{} CellSm::handleSflowStatus", name());
  if (status()) sflowStatusIs(status()->sflowStatus());
}

void CellSm::handleSflowOperStatus(const Zyl::String8& intfName) {
  ZYL_INVARIANT(initialized());
  ZYL_TRACE(corvaneTraceHandle(), 3, "{} CellSm::handleSflowOperStatus - intfName( {})", name(),
            intfName);
  const auto system = agentSm() ? agentSm()->sflowHwStatus() : nullptr;
  if (!system || !sflowStatus()) return;
  if (const auto reported = sflowStatus()->intfOperStatus(intfName)) {
    system->intfOperStatusIs(intfName, reported->running(), reported->reason());
  } else {
    system->intfOperStatusDel(intfName);
  }
}

void CellSm::handleSflowOperStatus() {
  ZYL_INVARIANT(initialized());
  ZYL_TRACE(corvaneTraceHandle(), 3, "{} CellSm::handleSflowOperStatus", name());
  for (const auto& [intfName, _] : sflowStatus()->intfOperStatusIterator()) {
    handleSflowOperStatus(intfName);
  }
}

}  // namespace Hardware::Sand
