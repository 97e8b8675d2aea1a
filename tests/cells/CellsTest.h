#pragma once

#include "agent/AgentSm.gen.h"
#include "cells/CellSm.gen.h"
#include "entities/Lag.gen.h"
#include "support/ChassisTest.h"
#include "zyl/Activity.h"

namespace Hardware::Sand {

using Card = Zyl::Ptr<Host::Card>;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Testing::Lines;
using testing::Not;
using Umbric::IntfId;

/// Reads the port map as a card's forwarding agent would, and fails the test when a map marked
/// valid changes or disagrees with itself.
class PortMapReader : public Status::NotifieeConst {
 public:
  explicit PortMapReader(const Zyl::Ptr<Status>& status) { notifierIs(status); }

 private:
  void expectInvalid() { EXPECT_FALSE(notifier()->portMapValid()) << "a valid map was changed"; }
  void onSystemPhyPortId(IntfId) override { expectInvalid(); }
  void onIntfName(SystemPhyPortId) override { expectInvalid(); }
  void onFapId(const Zyl::String8&) override { expectInvalid(); }
  void onFapName(FapId id) override {
    if (notifier()->fapNameHas(id) || notifier()->erpHas(id)) expectInvalid();
  }

  void onPortMapVersionNumber() override {
    const auto map = notifier();
    EXPECT_TRUE(map->portMapValid());
    EXPECT_EQ(map->intfNameCount(), map->systemPhyPortIds());
    EXPECT_EQ(map->portMapCount(), map->systemPhyPortIds());
    EXPECT_EQ(map->portMapToIntfIdCount(), map->systemPhyPortIds());
    for (const auto& [intfId, sppid] : map->systemPhyPortIdIterator()) {
      EXPECT_EQ(map->intfName(sppid), intfId);
      EXPECT_EQ(map->portMapToIntfId(map->portMap(sppid)), intfId);
      if (sppid.isLocal()) continue;
      EXPECT_EQ(map->coreIdToFapId(map->coreMap(sppid).systemCoreId()),
                map->portMap(sppid).fapId());
    }
    for (const auto& [name, id] : map->fapIdIterator()) EXPECT_EQ(map->fapName(id), name);
  }
};

/// A chassis with a running agent and no cards. Line cards go into slots 3 to 12, and slot 3 has
/// the FAP ids from 0, the cores from 0 and the system ports from 100.
class CellsTest : public Testing::ChassisTest {
 protected:
  CellsTest() { chassis->startAgent(); }

  Zyl::Ptr<CellSm> machineOf(const Card& card) const { return agent()->cellSm(card->slotId()); }
  SlotState stateOf(const Card& card) const { return status->slotInfo(card->name()).slotState(); }
  U32 version() const { return status->portMapVersionNumber(); }

  static Zyl::Ptr<Cell::FapStatus> fapOf(const Card& card, U32 index = 0) {
    return card->status()->fapStatus(Zyl::format("{}/{}", card->name(), index));
  }
  static Zyl::Ptr<Cell::SysPortStatus> portOf(const Card& card, U32 sppid) {
    return fapOf(card)->portStatus(SystemPhyPortId(sppid));
  }
  static void signalChange(const Card& card) { card->status()->interfacesChangedGenIdInc(1); }

  /// The mapped Ethernet interfaces, as "name=system port".
  Lines ethernetPorts() const {
    Lines ports;
    for (const auto& [intfId, sppid] : status->systemPhyPortIdIterator()) {
      if (Umbric::EthIntfId::isEthIntfId(intfId))
        ports.push_back(Zyl::format("{}={}", intfId, sppid));
    }
    return ports;
  }

  /// Restarts as if the last agent had stopped in the middle of changing the map.
  void restartWithInvalidMap() {
    chassis->stopAgent();
    status->portMapValidIs(false);
    chassis->startAgent();
  }

  const Zyl::Ptr<Status> status = chassis->sysStatus();
  PortMapReader reader{status};
};

}  // namespace Hardware::Sand
