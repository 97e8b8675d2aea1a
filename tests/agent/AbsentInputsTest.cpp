// A host may take an input away from a running machine, or never hand it over. A handler that
// reads it then writes nothing, calls no driver and stops nothing.

#include "agent/AgentSm.gen.h"
#include "agent/Root.gen.h"
#include "bridging/BridgingSm.gen.h"
#include "cells/CellSm.gen.h"
#include "entities/Bridging.gen.h"
#include "entities/Cell.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/SandRouting.gen.h"
#include "entities/SandStatus.gen.h"
#include "entities/Sflow.gen.h"
#include "entities/Tevo.gen.h"
#include "routing/RouteStatus.gen.h"
#include "sanddma/SandDmaSm.gen.h"
#include "sflow/Sampling.gen.h"
#include "support/ChassisTest.h"
#include "types/Bundles.gen.h"
#include "types/SandDma.gen.h"

namespace Hardware::Sand {
namespace {

const Umbric::IntfId port("Ethernet3/1");

/// The machines whose inputs a row takes away.
struct Machines {
  Zyl::Ptr<Host::Chassis> chassis;
  Zyl::Ptr<AgentSm> agent;
  Zyl::Ptr<CellSm> cell;
  Zyl::Ptr<SandDmaSm> dma;
  Zyl::Ptr<SandDmaConfig> dmaConfig;
};

using Row = std::pair<const char*, std::function<void(const Machines&)>>;

/// A running agent with one ready line card in slot 3.
class AbsentInput : public Testing::ChassisTest, public testing::WithParamInterface<Row> {
 protected:
  AbsentInput() {
    chassis->insertLinecard(3, 1, 4);
    chassis->startAgent();
    Testing::advance(0);
    driver->rxSflowCountIs(5);
  }

  Zyl::Ptr<CellSm> cell() const { return agent()->cellSm(Fru::SlotId(3)); }
  Zyl::Ptr<SandDmaSm> dma() const { return creator()->sandDmaSm(); }
  Zyl::Ptr<RoutingStatusSm> routeStatus() const { return agent()->routingStatusSm(); }

  /// What the handlers of the table write, besides the driver.
  std::string outputs() const {
    const auto status = chassis->sysStatus();
    const auto sflow = agent()->sflowTriggerCounterSm();
    const auto published = routeStatus()->hwVirtualRouterStatus();
    return Zyl::format(
        "slot {} map {} {} ports {} lags {} register {} | runnable {} verify {} frame {} "
        "| clear {} | routing {} {} mac {} {} | rates {} {} | samples {} {} poll {}",
        status->slotInfo("Linecard3"), status->portMapValid(), status->portMapVersionNumber(),
        status->systemPhyPortIds(), status->lagStatusCount(),
        status->sflowHwSampleRateRegisterValue(), chassis->tevoHwPlatform()->runnable(),
        agent()->zylVerifierClock().timeMin(), chassis->bridgingHwCapabilities()->maxFrameSize(),
        cell()->sandConfig()->clearCountersRequestCount(), agent()->sandRouteStatus()->routing(),
        agent()->sandRoute6Status()->routing(), published->virtualRouterMacAddress(),
        published->oldVirtualRouterMacAddress(), dmaConfig()->sflowSampleRatePetra(),
        dmaConfig()->sflowSampleRateArad(), chassis->sflowHwStatus()->sampleRate(),
        chassis->sflowHwStatus()->hwSamples(), sflow->zylClock().timeMin());
  }
};

TEST_P(AbsentInput, ChangesNothing) {
  const std::string before = outputs();
  driver->recordingIs(true);
  GetParam().second({chassis, agent(), cell(), dma(), dmaConfig()});
  EXPECT_THAT(driver->takeCalls(), testing::IsEmpty());
  EXPECT_EQ(outputs(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, AbsentInput,
    testing::Values(Row{"CardWithoutStatusIsNotReady",
                        [](const Machines& test) {
                          test.cell->statusDel();
                          test.cell->handleCellHwState();
                          test.agent->bridgingSm()->doOnCellAddOrRemove(test.cell, true);
                        }},
                    Row{"ClearCountersWithoutRequestsOrCardDescription",
                        [](const Machines& test) {
                          test.agent->sysCliReqConfigDel();
                          test.agent->handleClearCountersRequest("all");
                          test.cell->fruConfigDel();
                          test.agent->sysCliReqConfigIs(test.chassis->sysCliReqConfig());
                          test.chassis->sysCliReqConfig()->clearCountersRequestIs("all", true);
                        }},
                    Row{"SettingsAndRelaysWithoutTheirInputs",
                        [](const Machines& test) {
                          test.agent->tevoConfigDel();
                          test.agent->handleTevoEnabled();
                          const auto capabilities =
                              test.agent->bridgingInfo()->bridgingHwCapabilities();
                          test.agent->bridgingInfo()->bridgingHwCapabilitiesIs(nullptr);
                          test.agent->handleJumboFramesSupported();
                          test.agent->bridgingInfo()->bridgingHwCapabilitiesIs(capabilities);
                          test.agent->sysCliConfigDel();
                          test.agent->handleJumboFramesSupported();
                          test.agent->monitorSmDel();
                          test.agent->handleRqpDiscards(0);
                          test.agent->sandMcastStatusDel();
                          test.agent->doOnMcastGroupProgramming();
                        }},
                    Row{"DmaMachineWithoutConfiguration",
                        [](const Machines& test) {
                          test.dma->configDel();
                          test.dma->handleSwitchPort("po5");
                          test.dma->handleLagMember("et3_1");
                          test.dma->handleRoutedPort(10);
                          test.dma->handleInterfaceByName("et3_1");
                          test.dma->handleSflowSampleRate();
                        }},
                    Row{"DmaMachineWithoutKernelDevices",
                        [](const Machines& test) {
                          test.dma->kernelNetworkInfoRootDel();
                          test.dmaConfig->routedPortIs({"et3_1", 10, port});
                          test.dmaConfig->lagMemberIs({"po5", "et3_2", 0, true});
                          test.dma->handleInterfaceByName("et3_1");
                        }},
                    Row{"RouteStatusWithoutInputsOrOutputs",
                        [](const Machines& test) {
                          const auto machine = test.agent->routingStatusSm();
                          machine->routingInfoDel();
                          machine->routing6InfoDel();
                          machine->vrMacStatusDel();
                          machine->handleRouting();
                          machine->handleIp6Routing();
                          machine->handleVirtualRouterMac();
                          machine->routingInfoIs(test.agent->routingInfo()->routingInfo());
                          machine->routing6InfoIs(test.agent->routingInfo()->routing6Info());
                          machine->hwRouteStatusDel();
                          machine->hwRoute6StatusDel();
                          machine->handleRouting();
                          machine->handleIp6Routing();
                        }},
                    Row{"SflowWithoutConfiguration",
                        [](const Machines& test) {
                          const auto rates = test.agent->sflowSm();
                          rates->sflowHwConfigDel();
                          rates->sysCliConfigDel();
                          rates->handleSampleRate();
                          rates->handleWredSampleRateRegVal();
                          const auto poll = test.agent->sflowTriggerCounterSm();
                          poll->sflowHwConfigDel();
                          poll->handleEnabled();
                          poll->handleTime();
                        }}),
    [](const auto& row) { return std::string(row.param.first); });

}  // namespace
}  // namespace Hardware::Sand
