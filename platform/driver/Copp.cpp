/*
 * Finds the control-plane policing class that a system port carries, using two fixed tables. Both
 * public lookups share one scan, which fills the caller's config from the matching row. Whether a
 * chip supports a class is a separate question, answered by isClassSupported.
 */
#include <span>

#include "driver/Helpers.h"
#include "zyl/Text.h"

namespace Hardware::Sand {
namespace {

using enum Qos::ClassMapCpStaticType;

// Port and index together are the key of a row; the class name is not stored but built from the
// type on a match.
struct StaticClass {
  U16 port;
  U32 index;
  Qos::ClassMapCpStaticType type;
  U32 minRate;
  U32 maxRate;
  U8 priority;
};

// A special port carries one class.
constexpr StaticClass specialClasses[] = {
    {2, 0, sampled, 100, 20000, 0},       {9, 0, spanningTree, 1000, 4000, 7},
    {10, 0, lacp, 1000, 4000, 7},         {11, 0, lldp, 200, 2000, 5},
    {12, 0, arp, 500, 8000, 4},           {13, 0, neighborDiscovery, 500, 8000, 4},
    {14, 0, igmp, 200, 4000, 4},          {15, 0, pim, 500, 4000, 5},
    {16, 0, vrrp, 500, 2000, 6},          {17, 0, ospf, 1000, 20000, 6},
    {18, 0, bgp, 1000, 40000, 6},         {19, 0, dhcp, 200, 2000, 3},
    {20, 0, mlag, 1000, 40000, 7},        {21, 0, hostUnicast, 1000, 80000, 3},
    {22, 0, hostBroadcast, 200, 4000, 2}, {23, 0, unresolvedNextHop, 200, 4000, 2},
    {24, 0, noRoute, 100, 1000, 1},       {25, 0, ttlExpired, 100, 1000, 1},
    {26, 0, unclassified, 100, 2000, 0},  {97, 0, aclLogged, 100, 2000, 0},
    {98, 0, mirrored, 100, 20000, 0},
};

// A generic port carries up to eight, one per queue.
constexpr StaticClass genericClasses[] = {
    {27, 0, ipOptions, 100, 1000, 1},     {27, 1, mtuExceeded, 100, 1000, 1},
    {28, 0, multicastMiss, 200, 4000, 2}, {28, 3, linkLocalMulticast, 200, 4000, 3},
    {29, 7, timeSync, 500, 2000, 7},
};

bool lookUp(std::span<const StaticClass> classes, SystemPhyPortId port, U32 index,
            CoppStaticConfig& config) {
  for (const StaticClass& row : classes) {
    // Both halves of the key must match: port 28 with index 3 gives linkLocalMulticast with rates
    // 200 to 4000, while port 28 with index 1 finds nothing.
    if (row.port != port.value() || row.index != index) continue;
    config = CoppStaticConfig("copp-" + Zyl::text(row.type), row.minRate, row.maxRate, row.priority,
                              row.type);
    return true;
  }
  return false;
}

}  // namespace

bool doGetSpecialSysPortParameters(SystemPhyPortId port, CoppStaticConfig& config, ChipName) {
  // Rows for special ports all have index 0, so the port alone decides.
  return lookUp(specialClasses, port, 0, config);
}

bool doGetGenericClassParameters(SystemPhyPortId port, U32 index, CoppStaticConfig& config,
                                 ChipName) {
  return lookUp(genericClasses, port, index, config);
}

bool isClassSupported(Qos::ClassMapCpStaticType type, ChipName chip) {
  // The lookups above ignore the chip, so port 29 with index 7 yields timeSync for arad too; only
  // this test tells the chips apart.
  return type != unknown && !(type == timeSync && chip == ChipName::arad);
}

}  // namespace Hardware::Sand
