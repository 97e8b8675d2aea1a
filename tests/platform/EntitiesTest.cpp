/*
 * Checks the entity types directly, without an agent: slot ranges, the interface and VLAN table,
 * defaults, id sets, copying and virtual MAC addresses. Most tests build their objects through
 * factories such as TableIs, write to them and compare what the getters then answer. The slot
 * ranges differ, as SlotInfo takes its limits from the SystemLimits singleton, so that test has to
 * ask for the unconfigured answer before it sets them.
 */
#include "entities/Fhrp.gen.h"
#include "entities/IntfVlanId.gen.h"
#include "entities/PetraTcam.gen.h"
#include "entities/Qos.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/SandStatus.gen.h"
#include "entities/SchanAccel.gen.h"
#include "support/Observe.h"
#include "zyl/Singleton.h"
#include "zyl/Text.h"

namespace Hardware::Sand {
namespace {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;
using Umbric::IntfId;

std::string rangesOf(U32 number) {
  const Fru::SlotId slot(number);
  return Zyl::format("faps {} cores {}+{} ports {}+{}", SlotInfo::firstFapId(slot),
                     SlotInfo::firstSystemCoreId(slot), SlotInfo::numSystemCoreIds(slot),
                     SlotInfo::firstSystemPhyPortId(slot), SlotInfo::numSystemPhyPortIds(slot));
}

TEST(SlotInfo, GivesEachLineCardSlotRangesOfItsOwn) {
  const std::string none = "faps 2048 cores 2048+0 ports 4096+0";
  EXPECT_EQ(rangesOf(3), none);

  const auto limits = FruConfig::FruConfigIs("limits");
  limits->minLinecardSlotIdIs(Fru::SlotId(3));
  limits->maxLinecardSlotIdIs(Fru::SlotId(30));
  limits->maxGSysportsPerSlotIs(200);
  Zyl::singleton<SystemLimits>()->sysFruConfigIs(limits);

  // Offsets count from slot 3, the lowest. Slot 21 is 18 slots on, which gives FAP 18 * 6 = 108,
  // core 18 * 12 = 216 and port 100 + 18 * 200 = 3700.
  EXPECT_EQ(rangesOf(3), "faps 0 cores 0+12 ports 100+200");
  EXPECT_EQ(rangesOf(21), "faps 108 cores 216+12 ports 3700+200");
  // The ports of slot 22 would run from 3900 to 4099, past the limit of 4096, so it gets none,
  // while its FAPs and cores still fit.
  EXPECT_EQ(rangesOf(22), "faps 114 cores 228+12 ports 4096+0");
  for (const U32 slot : {0, 2, 31}) EXPECT_EQ(rangesOf(slot), none);
}

TEST(IntfVlanIdTable, AnswersBothWaysWhileAVlanChangesHands) {
  const auto table = IntfVlanId::Table::TableIs("table");
  const IntfId first("Ethernet2");
  const IntfId second("Ethernet1");

  table->internalVlanIdIs(first, VlanIdOrNone(10));
  table->internalVlanIdIs(second, VlanIdOrNone(10));
  // The later claim wins, but the earlier one is remembered: once second moves to 11, VLAN 10
  // falls back to first.
  EXPECT_EQ(table->routedPortName(VlanId(10)), second);
  table->internalVlanIdIs(second, VlanIdOrNone(11));
  EXPECT_EQ(table->routedPortName(VlanId(10)), first);
  table->internalVlanIdDel(first);
  EXPECT_EQ(table->routedPortName(VlanId(10)), IntfId());

  table->internalVlanIdIs(IntfId("Vlan7"), VlanIdOrNone(12));
  // An entry in the table beats the number in the name, so Vlan7 gives 12. Without an entry,
  // Vlan4094 stands for its own number, and 65537 must not be cut to 16 bits and come out as 1.
  for (const auto& [name, vlan] : {std::pair{"Ethernet1", 11},
                                   {"Ethernet2", 0},
                                   {"Vlan7", 12},
                                   {"Vlan4094", 4094},
                                   {"Vlan4095", 0},
                                   {"Vlan65537", 0},
                                   {"Vlan1/2", 0}}) {
    EXPECT_EQ(table->intfIdToVlanId(IntfId(name)).value(), vlan) << name;
  }
}

TEST(Entities, ComeWithTheirDefaults) {
  EXPECT_TRUE(CliConfig::CliConfigIs("cli")->globalLagHashing());
  EXPECT_EQ(Qos::Status::StatusIs("qos")->cosToTcMap(Qos::Cos(3)), Qos::TrafficClass::invalid());

  const auto qos = Qos::HwStatus::HwStatusIs("qos");
  EXPECT_EQ(qos->defaultCosToTc(Qos::Cos(0)).value(), 1);
  EXPECT_EQ(qos->defaultDscpToTc(Qos::Dscp(15)).value(), 0);
  EXPECT_EQ(qos->defaultDscpToTc(Qos::Dscp(63)).value(), 7);
}

TEST(FapSets, ForgetWhatIsTakenOut) {
  FapIdSet set;
  set.fapIdIs(FapId(5), true);
  set.fapIdIs(FapId(5), false);
  EXPECT_EQ(set, FapIdSet());

  SchanAccel::Fapmask mask;
  for (const int id : {0, 2, 63}) mask.fapIdIs(SchanAccel::FapId(id), true);
  mask.fapIdIs(SchanAccel::FapId(2), false);
  EXPECT_EQ(mask.bits(), 0x8000000000000001);
  EXPECT_THROW(mask.fapIdIs(SchanAccel::FapId::null(), true), Zyl::RangeException);
}

TEST(Ip6TcamAllocationStatus, CopyLeavesNothingOfTheOldAnswer) {
  using PetraTcam::Ip6TcamAllocationStatus;
  const auto source = Ip6TcamAllocationStatus::Ip6TcamAllocationStatusIs("source");
  const auto copy = Ip6TcamAllocationStatus::Ip6TcamAllocationStatusIs("copy");
  source->tcamBankChunkIs(2, 20);
  source->requestIdIs(7);
  source->statusValidIs(true);
  copy->tcamBankChunkIs(1, 10);

  copy->copyFrom(source);
  // Bank 1 was only in the copy, so a count of 1 shows that copyFrom removes as well as adds.
  EXPECT_EQ(copy->tcamBankChunkCount(), 1);
  EXPECT_EQ(copy->tcamBankChunk(2), 20);
  EXPECT_EQ(copy->requestId(), 7);
  EXPECT_TRUE(copy->statusValid());
}

TEST(Fhrp, VirtualMacsDifferByFamily) {
  using namespace Routing::Fhrp;
  using enum Umbric::AddressFamily;
  EXPECT_EQ(getVirtualMacAddress(VrId(10), ipv4).stringValue(), "00:00:5e:00:01:0a");
  EXPECT_EQ(getVirtualMacAddress(VrId(255), ipv6).stringValue(), "00:00:5e:00:02:ff");
}

}  // namespace
}  // namespace Hardware::Sand
