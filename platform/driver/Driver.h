#pragma once

#include <optional>
#include <source_location>
#include <string_view>

#include "driver/Helpers.h"
#include "driver/SandDmaLags.gen.h"
#include "zyl/Trace.h"

// The DMA driver library. Names are kernel device names. A call that returns `int` gives 0 on
// success; any other value is an errno, and the call changed nothing.

/// Makes a driver call and gives its code. A refusal is traced at level 0 and stops nothing.
#define SAND_DMA_CALL(facility, call) ::Hardware::Sand::traceRefusal((facility), (call))

namespace Hardware::Sand {

int traceRefusal(const Zyl::TraceHandle& handle, int code,
                 std::source_location caller = std::source_location::current());

// The driver itself, and the cards' devices.

inline constexpr std::string_view procSandDmaPath = "/proc/sand-dma";

bool sandDmaProcSandDmaPresent();
/// The text of `procSandDmaPath`, or nothing when it cannot be opened.
std::optional<Zyl::String8> readProcSandDma();
/// Both listings are names separated by blanks. They never name a LAG.
Zyl::String8 sandDmaListUpDevices();
Zyl::String8 sandDmaListDeviceParams();
int sandDmaDevcleanup(std::string_view devName);

// LAGs.

int sandDmaSetLagMode(U32 maxLags, U32 maxMembersPerLag, FapType fapType);
/// Adding a known interface updates it and keeps its members.
int sandDmaIfadd(std::string_view ifName, int destId, int trafficClass,
                 std::string_view pandrelName, int petraNum, bool ctrl, bool hwLag,
                 std::string_view macAddr);
int sandDmaIfdel(std::string_view ifName);
/// The member leaves the LAG it was in, and displaces whoever held the id.
int sandDmaLagMemberAdd(std::string_view lagDev, std::string_view memberDev, int memberId);
/// Deleting an id that nobody holds succeeds.
int sandDmaLagMemberDel(std::string_view lagDev, int memberId);
/// A fresh table with every kept flag clear, or null when the driver gives none.
Zyl::Ptr<SandDmaLags> sandDmaListLags();

// Routing.

/// The empty name unbinds the VLAN.
int sandDmaRoutedPortSet(std::string_view devName, U32 vlanId);
int sandDmaVirtualMacSet(Umbric::EthAddr mac);
int sandDmaPeerRouterMacSet(Umbric::EthAddr mac);

// Spanning tree. Every handle sees the same state.

struct StpState;

/// Null when the driver gives no handle.
StpState* sandDmaAllocateStpState();
int sandDmaVidToTopoIdSet(StpState* handle, U16 vlanId, U16 swTopoId);
U16 sandDmaVidToTopoIdGet(StpState* handle, U16 vlanId);
/// With `wholeTopology` the state goes to every port, and `port` is ignored.
int sandDmaTopoPortStateSet(StpState* handle, U16 swTopoId, U16 port, bool wholeTopology,
                            bool forwarding);
bool sandDmaTopoPortStateGet(StpState* handle, U16 swTopoId, U16 port);

// QoS.

int sandDmaSetDscpToTc(U32 dscp, U32 trafficClass);
int sandDmaSetCosToTc(U32 cos, U32 trafficClass);
int sandDmaSetTcToCos(U32 trafficClass, U32 cos);

// sFlow.

int sandDmaSflowSampleRateSet(U32 swSampleRate, U32 hwSampleRate, bool enforce, FapType fapType);
int sandDmaDisableSflowDrops(FapType fapType);
U64 sandDmaRxSflowCount();
U64 sandDmaRxSflowDropCount();

// The virtual cable.

/// Mux id 0 stands for none.
int sandDmaVcableSetMuxid(std::string_view lagDev, U16 muxId);
int sandDmaVcableSetProto(U16 tpid);

}  // namespace Hardware::Sand
