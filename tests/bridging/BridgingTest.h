#pragma once

#include "agent/Root.gen.h"
#include "bridging/BridgingSm.gen.h"
#include "chassis/BridgingAgents.gen.h"
#include "chassis/ByName.h"
#include "chassis/Card.gen.h"
#include "driver/Helpers.h"
#include "entities/KernelNetworkInfo.gen.h"
#include "entities/SandLag.gen.h"
#include "entities/SandStatus.gen.h"
#include "support/ChassisTest.h"

namespace Testing {

inline Umbric::IntfId po(int number) {
  return Umbric::IntfId(Zyl::format("Port-Channel{}", number));
}
inline Umbric::IntfId et(int number) { return Umbric::IntfId(Zyl::format("Ethernet3/{}", number)); }

/// A chassis with one line card, whose ports have their kernel devices.
class BridgingTest : public ChassisTest {
 protected:
  static constexpr int ports = 16;

  BridgingTest() {
    for (int port = 1; port <= ports; ++port) {
      chassis->kernelNetworkInfoRoot()->interfaceByNameIs(Hardware::Sand::intfDeviceName(et(port)));
    }
  }

  void start(U32 maxLags = 8, U32 maxMembersPerLag = 8) {
    status->maxLagsIs(maxLags);
    status->maxMembersPerLagIs(maxMembersPerLag);
    chassis->startAgent();
    advance(0);
  }

  /// The members join without being configured, so the LAG's kind follows their number.
  void addLag(int lag, std::initializer_list<int> members) {
    lags->addLag(po(lag));
    for (const int port : members) lags->join(po(lag), et(port));
  }

  /// The configuration keeps the LAG a hardware LAG, whichever ports leave.
  void addConfiguredLag(int lag, std::initializer_list<int> members) {
    lags->addLag(po(lag));
    for (const int port : members) lags->configurePort(po(lag), et(port));
    for (const int port : members) lags->join(po(lag), et(port));
  }

  U16 sysPort(int port) const { return status->systemPhyPortId(et(port)).value(); }

  /// "hw 3", "sw Ethernet3/1", "nowhere", "pending" or "absent".
  std::string place(int lag) const {
    const auto stored = status->lagStatus(po(lag));
    if (manager()->pendingLag(po(lag))) return stored ? "pending and placed" : "pending";
    if (!stored) return "absent";
    const auto destination = stored->lagDestId();
    if (!destination.valid()) return "nowhere";
    if (destination.hwLag()) return Zyl::format("hw {}", destination.lagId());
    return Zyl::format("sw {}", status->intfName(destination.systemPhyPortId()));
  }

  /// The driver's LAGs, each as "po1 0:et3_1 1:et3_2".
  Lines driverLags() const {
    Lines lines;
    for (const auto& [name, lag] : driver->interfaceIterator()) {
      lines.push_back(name);
      for (const auto& [id, member] : lag->memberIterator()) {
        lines.back() += Zyl::format(" {}:{}", id, member);
      }
    }
    return lines;
  }

  /// The driver calls that `change` causes and whose names contain `part`.
  template <class Change>
  Lines callsOf(std::string_view part, Change change) const {
    driver->recordingIs(true);
    change();
    driver->recordingIs(false);
    Lines calls = driver->takeCalls();
    std::erase_if(calls, [&](const auto& call) { return call.find(part) == call.npos; });
    return calls;
  }

  /// Takes each input away by name and gives it back, as a host other than ours may.
  static void removeAndRestoreByName(const Zyl::GenericIf& machine,
                                     std::initializer_list<std::string_view> inputs) {
    for (const std::string_view input : inputs) {
      const Zyl::GenericIf held = machine(input);
      machine(Zyl::format("{}Del", input));
      EXPECT_TRUE(machine(input).isNone()) << input;
      machine(Zyl::format("{}Is", input), held);
      EXPECT_TRUE(machine(input) == held.value()) << input;
    }
  }

  Zyl::Ptr<Hardware::Sand::BridgingSm> manager() const { return creator()->bridgingSm(); }

  const Zyl::Ptr<Hardware::Sand::Status> status = chassis->sysStatus();
  const Zyl::Ptr<Host::LagAgent> lags = chassis->lagAgent();
  const Zyl::Ptr<Host::Card> card = chassis->insertLinecard(3, 1, ports);
};

}  // namespace Testing
