#pragma once

#include "driver/Copp.gen.h"
#include "entities/SandTypes.gen.h"
#include "umbric/EthAddr.h"
#include "umbric/IntfId.h"

// The driver library's helpers. They compute from their arguments and never reach the driver.
namespace Hardware::Sand {

/// The kernel device of an interface: et3_1_1, po5, et3_1_1.100, vlan10.
Zyl::String8 intfDeviceName(Umbric::IntfId intfId);
inline Zyl::String8 intfNameToDeviceName(Umbric::IntfId intfId) { return intfDeviceName(intfId); }

/// The card that holds an Ethernet interface; empty for any other kind.
Zyl::String8 intfIdToLinecardName(Umbric::IntfId intfId);

U32 lagIdToSysAggrPortId(FapType fapType, LagId lagId);

/// The part of a router MAC that all of an Arad's must share: all but the lower 3 bits.
Umbric::EthAddr maskAwayAradLsbOfMac(Umbric::EthAddr mac);
bool routerMacMsbsAreEqual(Umbric::EthAddr a, Umbric::EthAddr b);

/// Both lookups answer false, and leave `config` alone, when there is no such class.
bool doGetSpecialSysPortParameters(SystemPhyPortId port, CoppStaticConfig& config, ChipName chip);
bool doGetGenericClassParameters(SystemPhyPortId port, U32 index, CoppStaticConfig& config,
                                 ChipName chip);
bool isClassSupported(Qos::ClassMapCpStaticType type, ChipName chip);

}  // namespace Hardware::Sand
