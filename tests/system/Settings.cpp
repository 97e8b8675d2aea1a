// What the operator, the other agents and the cards' own agents set beside the ports: MLAG, Tesk,
// the fabric monitor's settings, the chip kind of the system and sFlow.

#include <fcntl.h>
#include <unistd.h>

#include <limits>

#include "entities/AgentCommand.gen.h"
#include "entities/Fhrp.gen.h"
#include "entities/Interface.gen.h"
#include "entities/Mlag.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/Sflow.gen.h"
#include "entities/Yel.gen.h"
#include "system/Changes.h"
#include "system/Excuses.h"
#include "zyl/Clock.h"

namespace Simulation {
namespace {

constexpr std::array peerMacs{"02:1c:73:00:00:01", "02:1c:73:00:00:02"};
constexpr std::array teskMacs{"00:1c:73:00:00:00", "00:1c:73:00:00:01"};
/// So far ahead that a count starting then stays insane for the whole life.
constexpr double insaneAhead = 1e6;

}  // namespace

void changeMlagConfig(Run& run, Dice&) {
  const auto config = run.rig.chassis->mlagConfig();
  const bool enabled = !config->peerMacRoutingEnabled();
  run.tell("peer-MAC routing is {} in the MLAG configuration", enabled ? "on" : "off");
  run.took("changes of the MLAG configuration");
  config->peerMacRoutingEnabledIs(enabled);
}

/// The MLAG agent learns the peer's MAC, and may learn another one while peer-MAC routing stays in
/// effect.
void changeMlagStatus(Run& run, Dice& dice) {
  const auto status = run.rig.chassis->mlagStatus();
  if (dice.oneIn(2)) {
    const bool enabled = !status->peerMacRoutingEnabled();
    run.tell("the MLAG status has peer-MAC routing {}", enabled ? "on" : "off");
    run.took("changes of the MLAG status: peer-MAC routing");
    status->peerMacRoutingEnabledIs(enabled);
    return;
  }
  const Umbric::EthAddr mac(dice.pick(peerMacs));
  if (mac == status->peerMacAddr()) return;
  run.tell("the MLAG peer's MAC is {}{}", mac,
           status->peerMacRoutingEnabled() ? ", with peer-MAC routing on" : "");
  run.took(status->peerMacRoutingEnabled()
               ? "changes of the MLAG status: the peer's MAC, with peer-MAC routing on"
               : "changes of the MLAG status: the peer's MAC");
  status->peerMacAddrIs(mac);
}

/// The Tesk virtual MAC is set or cleared; the Tesk part may also be replaced in place, or taken
/// away and given back.
void changeTeskConfig(Run& run, Dice& dice) {
  const auto fhrp = run.rig.chassis->fhrpConfig();
  const auto tesk = fhrp->teskConfig();
  if (!tesk) {
    run.tell("the Tesk configuration comes back");
    run.took("changes of the Tesk configuration: taken away and handed back");
    fhrp->teskConfigIs(Routing::Fhrp::teskConfigFactory("teskConfig"));
    return;
  }
  const U32 what = dice.below(6);
  if (what == 0) {
    run.tell("the Tesk configuration goes");
    run.took("changes of the Tesk configuration: taken away and handed back");
    fhrp->teskConfigIs(nullptr);
    return;
  }
  const Umbric::EthAddr mac =
      dice.oneIn(2) ? Umbric::EthAddr() : Umbric::EthAddr(dice.pick(teskMacs));
  if (what == 1) {
    run.tell("the Tesk configuration is replaced in place, with the virtual MAC {}", mac);
    run.took("changes of the Tesk configuration: replaced in place");
    const auto replacement = Routing::Fhrp::teskConfigFactory("teskConfig");
    replacement->virtualMacIs(mac);
    fhrp->teskConfigIs(replacement);
    return;
  }
  run.tell("the Tesk virtual MAC is {}", mac);
  run.took("changes of the Tesk configuration: the virtual MAC");
  tesk->virtualMacIs(mac);
}

/// The fabric monitor's settings, in the range of the rig's other times; a reset interval of the
/// end of time switches automatic resets off.
void changeFabricSettings(Run& run, Dice& dice) {
  const auto cli = run.rig.chassis->sysCliConfig();
  const double seconds = 1 + dice.below(30);
  switch (dice.below(8)) {
    case 0:
      run.tell("the initial fabric monitoring delay is {} s", seconds);
      run.took("changes of the fabric monitor's settings: the initial delay");
      return cli->initialFabricMonitoringDelayIs(seconds);
    case 1: {
      const double interval = dice.oneIn(5) ? std::numeric_limits<double>::infinity() : seconds;
      run.tell("the minimum fabric reset interval is {} s", interval);
      run.took("changes of the fabric monitor's settings: the reset interval");
      return cli->minFabricResetIntervalIs(interval);
    }
    case 2:
      run.tell("the fabric reset timeout is {} s", seconds);
      run.took("changes of the fabric monitor's settings: the reset timeout");
      return cli->fabricResetTimeoutIs(seconds);
    case 3: {
      const auto cards = static_cast<U16>(dice.below(3));
      run.tell("{} fabric cards reset at a time", cards);
      run.took(cards == 0 ? "changes of the fabric monitor's settings: 0 cards reset at a time"
                          : "changes of the fabric monitor's settings: the cards reset at a time");
      return run.rig.fabricResetsPerIterationIs(cards);
    }
    case 4:
      run.tell("fabric problems are ignored for {} s after a cause", seconds);
      run.took("changes of the fabric monitor's settings: the windows");
      return cli->ignoreFabricProblemsWindowIs(seconds);
    case 5:
      run.tell("a fabric reset waits {} s after a problem", seconds);
      run.took("changes of the fabric monitor's settings: the delay after a problem");
      return cli->fabricResetDelayAfterProblemIs(seconds);
    case 6:
      run.tell("problems trail a fabric reset for {} s", seconds);
      run.took("changes of the fabric monitor's settings: the windows");
      return cli->trailingProblemsWindowIs(seconds);
    default:
      run.tell("the FE600 FIFO-discard window is {} s", seconds);
      run.took("changes of the fabric monitor's settings: the windows");
      return cli->feFifoDiscardsEventWindowIs(seconds);
  }
}

/// A non-zero WRED register value replaces the sample rate's until the rate changes, or a start
/// writes the rate's; a rate of 0 has none, so the value outlives the agent.
void overrideRegisterValue(Run& run, U32 value) {
  if (value == 0 || run.rig.phase() != Rig::Phase::running) return;
  const auto agent = run.rig.chassis->agentSm();
  const auto config = run.rig.chassis->sflowHwConfig();
  const auto overrides = [&rig = run.rig, agent, config, rate = config->sampleRate()] {
    return (rig.chassis->agentSm() == agent || rate == 0) && config->sampleRate() == rate;
  };
  run.judge.grantWhile(registerValueOverridden, overrides, value);
}

/// The command line's chip settings, each in a range that the chips take.
void changeCliConfig(Run& run, Dice& dice) {
  const auto cli = run.rig.chassis->sysCliConfig();
  run.took("changes of the CLI configuration's fields");
  switch (dice.below(9)) {
    case 0:
      run.tell("jumbo frames are {}supported", cli->jumboFramesSupported() ? "not " : "");
      return cli->jumboFramesSupportedIs(!cli->jumboFramesSupported());
    case 1: {
      // 0 has no threshold, and is refused.
      const U32 percent = dice.pick(std::array<U32, 3>{1, 50, 100});
      run.tell("the VOQ tail drop is {}%", percent);
      return cli->petraAVoqTailDropIs(percent);
    }
    case 2:
      run.tell("L3 LAG hashing is {}", cli->petraAL3LagHashOn() ? "off" : "on");
      return cli->petraAL3LagHashOnIs(!cli->petraAL3LagHashOn());
    case 3: {
      const HashPolynomialIndex polynomial(static_cast<U8>(dice.below(4)));
      run.tell("the ECMP hash polynomial is {}", polynomial);
      return cli->ecmpHashPolynomialIs(polynomial);
    }
    case 4: {
      const auto engines = static_cast<U8>(dice.below(5));
      run.tell("{} egress replication engines", engines);
      return cli->aradNumEgressReplicationEnginesIs(engines);
    }
    case 5: {
      const auto scheme = static_cast<VoqSchedulingScheme>(dice.below(3));
      run.tell("the VOQ scheduling scheme is {}", scheme);
      return cli->voqSchedulingSchemeIs(scheme);
    }
    case 6: {
      const bool enforced = !cli->sandDmaEnforceSflowSamplingRate();
      run.tell("the sFlow sampling rate is {}enforced", enforced ? "" : "not ");
      cli->sandDmaEnforceSflowSamplingRateIs(enforced);
      // Nothing enables the drops again, not even enforcing the rate once more.
      if (!enforced && run.rig.phase() != Rig::Phase::stopped) {
        run.judge.grantWhile(sflowDropsLeft, [] { return true; });
      }
      return;
    }
    case 7: {
      const U32 value = dice.pick(std::array<U32, 3>{0, 3, 7});
      run.tell("the WRED sample rate register value is {}", value);
      cli->wredSampleRateRegValIs(value);
      return overrideRegisterValue(run, value);
    }
    default: {
      const Zyl::String8 chip = Zyl::format("Fabric{}/{}", dice.pick(fabricSlots), dice.below(3));
      const bool shut = !cli->cliShutdownFe600Has(chip);
      run.tell("{} is {} by configuration", chip, shut ? "shut down" : "no longer shut down");
      shut ? cli->cliShutdownFe600Is(chip, true) : void(cli->cliShutdownFe600Del(chip));
      // A running monitor follows at once; one that starts later, only once it monitors.
      if (!shut && run.rig.phase() != Rig::Phase::running) {
        run.judge.grantWhile(
            shutdownBeforeMonitoring, [cli, chip] { return !cli->cliShutdownFe600Has(chip); },
            std::string(chip));
      }
    }
  }
}

/// A card's copy of a request that its machine did not see answered stays while the answer does.
void keepAnsweredRequest(Run& run, const Zyl::Ptr<Host::Card>& card, const Zyl::String8& name) {
  const auto kept = [card, name] {
    return card->sandConfig()->clearCountersRequestHas(name) &&
           card->status()->clearCountersComplete(name);
  };
  run.judge.grantWhile(requestsNotReplayed, kept, card->name(), std::string(name));
}

/// What the command line asks for: clearing counters, clearing the platform, a fabric audit. A card
/// answers a clear-counters request in its own time.
void makeCliRequest(Run& run, Dice& dice) {
  const auto requests = run.rig.chassis->sysCliReqConfig();
  const Zyl::String8 name =
      dice.oneIn(2) ? Zyl::String8("all") : dice.pick(allPorts()).stringValue();
  switch (dice.below(4)) {
    case 0:
      run.took("clear-counters requests");
      if (requests->clearCountersRequestHas(name)) {
        run.tell("the request to clear the counters of {} goes", name);
        return void(requests->clearCountersRequestDel(name));
      }
      run.tell("ask to clear the counters of {}", name);
      requests->clearCountersRequestIs(name, true);
      // A card that answered before sees no change in its answer, so its new copy stays.
      for (const auto& [_, card] : run.rig.chassis->cardIterator()) {
        if (card->status()->clearCountersComplete(name)) keepAnsweredRequest(run, card, name);
      }
      return;
    case 1:
      for (const auto& [_, card] : run.rig.chassis->cardIterator()) {
        if (!card->sandConfig()->clearCountersRequest(name)) continue;
        run.tell("{} has cleared the counters of {}", card->name(), name);
        run.took("clear-counters requests answered by a card");
        if (!card->cellSm() || card->status()->clearCountersComplete(name))
          keepAnsweredRequest(run, card, name);
        card->status()->clearCountersCompleteIs(name, true);
      }
      return;
    case 2:
      run.tell("ask to clear the platform");
      run.took("clear-platform requests");
      return requests->clearPlatformGenIdInc(1);
    default:
      run.tell("ask for a fabric audit");
      run.took("fabric audit requests");
      return requests->manualFabricAuditGenIdInc(1);
  }
}

/// The chip kind of the oldest line card present, as the platform keeps it.
void followOldestFap(Run& run, Dice&) {
  std::optional<FapType> oldest;
  for (const auto& [_, card] : run.rig.chassis->cardIterator()) {
    for (const auto& [__, fap] : card->fruConfig()->fapConfigIterator()) {
      if (!oldest || fap->fapType() < *oldest) oldest = fap->fapType();
    }
  }
  if (!oldest || *oldest == run.rig.status->oldestFapInSystem()) return;
  run.tell("the oldest FAP in the system is {}", *oldest);
  run.took("changes of the oldest FAP in the system");
  run.rig.status->oldestFapInSystemIs(*oldest);
  grantOldestKind(run.rig, run.judge);
}

/// The driver counts the samples that it receives, and those it drops.
void receiveSamples(Run& run, Dice& dice) {
  const U64 received = 1 + dice.below(1000);
  const U64 dropped = dice.oneIn(3) ? dice.below(10) : 0;
  run.tell("the driver receives {} sFlow samples and drops {}", received, dropped);
  run.took("sFlow samples received by the driver");
  run.rig.driver->rxSflowCountInc(received);
  run.rig.driver->rxSflowDropCountInc(dropped);
}

/// A card's own agent tells whether sampling runs on each of its ports. When it starts again it
/// publishes a new status, or none for a while.
void changeCardSflow(Run& run, Dice& dice) {
  const auto card = run.rig.chassis->card(Fru::SlotId(dice.pick(linecardSlots)));
  if (!card || !card->status()->portMapComplete()) return;
  const U32 what = dice.below(6);
  if (!card->publishesSflow() || what == 0) {
    const bool publishes = !card->publishesSflow();
    run.tell("{} publishes {}", card->name(),
             publishes ? "its sFlow status again" : "no sFlow status for a while");
    run.took("cards' sFlow status taken away and given back");
    return card->publishesSflowIs(publishes);
  }
  if (what == 1) {
    run.tell("{} publishes a new sFlow status", card->name());
    run.took("cards' sFlow status re-pointed");
    return card->republishSflow();
  }
  const U32 port = 1 + dice.below(card->ports());
  if (!card->hasPort(port)) return;
  const bool running = card->sflowStoppedHas(port);
  run.tell("sFlow {} on {}", running ? "runs again" : "stops", card->intfId(port));
  run.took("changes of a card's sFlow status");
  card->sflowRunningIs(port, running);
}

/// A coprocessor of a line card goes down and comes back, as when it is reset.
void changeCoprocessor(Run& run, Dice& dice) {
  const auto card = run.rig.chassis->card(Fru::SlotId(dice.pick(linecardSlots)));
  if (!card || card->copStatusDir()->strellStatusCount() == 0) return;
  U32 place = dice.below(card->copStatusDir()->strellStatusCount());
  for (const auto& [name, coprocessor] : card->copStatusDir()->strellStatusIterator()) {
    if (place-- != 0) continue;
    const bool ready = coprocessor->hwState() != Cell::HwState::ready;
    run.tell("{} is {}", name, ready ? "ready" : "not ready");
    run.took("changes of a coprocessor's state");
    return coprocessor->hwStateIs(ready ? Cell::HwState::ready : Cell::HwState::initializing);
  }
}

/// A statistic that comes while the monitor runs is judged at its next count, or when the
/// configuration has every statistic judged again.
void awaitCount(Run& run, const Zyl::Ptr<Yel::CpuFabricErrorStat>& stat) {
  if (run.rig.phase() != Rig::Phase::running) return;
  const auto config = run.rig.chassis->cpuFabricConfig();
  const auto unjudged = [&rig = run.rig, stat, config, agent = run.rig.chassis->agentSm(),
                         errors = stat->numErrors(), start = stat->startTime(),
                         threshold = config->numErrorsToPoweroff(),
                         disabled = config->disableHealthMonitoring()] {
    return rig.chassis->agentSm() == agent &&
           rig.chassis->cpuFabricStatus()->errorStat(stat->name()) == stat &&
           stat->numErrors() == errors && stat->startTime() == start &&
           config->numErrorsToPoweroff() == threshold &&
           config->disableHealthMonitoring() == disabled;
  };
  // Each of a card's statistics waits for its own count.
  run.judge.grantWhile(statUnjudged, unjudged, Zyl::format("Linecard{}", stat->slotId()),
                       stat->name());
}

/// When the DMA engines' health checks power a line card off.
void changeDmaHealthConfig(Run& run, Dice& dice) {
  const auto config = run.rig.chassis->cpuFabricConfig();
  run.took("changes of the DMA health configuration");
  switch (dice.below(3)) {
    case 0:
      run.tell("DMA health monitoring is {}", config->disableHealthMonitoring() ? "on" : "off");
      return config->disableHealthMonitoringIs(!config->disableHealthMonitoring());
    case 1: {
      const U32 errors = 1 + dice.below(5);
      run.tell("{} DMA health-check failures power a card off", errors);
      return config->numErrorsToPoweroffIs(errors);
    }
    default: {
      const double period = dice.oneIn(2) ? 3600 : 7200;
      run.tell("DMA health-check failures are kept for {} s", period);
      return config->errorsKeepingPeriodIs(period);
    }
  }
}

/// The platform counts the failed health checks of each line card's DMA engines, starts a count
/// again after its keeping period, and drops the engines that go. A count that starts in the
/// future is not sane. The counts start no later than the present agent's start, where a fresh
/// start on the same inputs stands.
void changeCpuFabricCounters(Run& run, Dice& dice) {
  const auto status = run.rig.chassis->cpuFabricStatus();
  const double past =
      (run.rig.phase() == Rig::Phase::stopped ? Zyl::now() : run.rig.initialisedAt()) -
      dice.below(100);
  const U32 slot = dice.pick(linecardSlots);
  const Zyl::Name engine = Zyl::format("Linecard{}/dma{}", slot, dice.below(2));
  const auto stat = status->errorStat(engine);
  if (!stat) {
    run.tell("the DMA engine {} is counted", engine);
    run.took("CPU-fabric counters: entries added");
    const auto added = Yel::cpuFabricErrorStatFactory(engine);
    added->slotIdIs(Fru::SlotId(slot));
    added->startTimeIs(dice.oneIn(8) ? Zyl::now() + insaneAhead : past);
    added->numErrorsIs(dice.below(4));
    status->errorStatIs(added);
    return awaitCount(run, added);
  }
  switch (dice.below(5)) {
    case 0:
      run.tell("the DMA engine {} is no longer counted", engine);
      run.took("CPU-fabric counters: entries deleted");
      return void(status->errorStatDel(engine));
    case 1:
      run.tell("the count of {} starts again", engine);
      run.took("CPU-fabric counters: entries changed");
      stat->numErrorsIs(0);
      return stat->startTimeIs(past);
    case 2: {
      // A move alone is judged at the next count; this one comes with it.
      const U32 to = dice.pick(linecardSlots);
      const U32 failures = 1 + dice.below(3);
      if (Fru::SlotId(to) == stat->slotId()) return;
      run.tell("the DMA engine {} moves to slot {} and fails {} more health checks", engine, to,
               failures);
      run.took("CPU-fabric counters: engines moved to another slot");
      stat->slotIdIs(Fru::SlotId(to));
      return stat->numErrorsInc(failures);
    }
    default: {
      const U32 failures = 1 + dice.below(3);
      run.tell("{} fails {} more health checks", engine, failures);
      run.took("CPU-fabric counters: entries changed");
      return stat->numErrorsInc(failures);
    }
  }
}

/// A port's link goes up or down.
void changeLinkStatus(Run& run, Dice& dice) {
  const auto dir = run.rig.chassis->ethIntfStatusDir();
  const IntfId port = dice.pick(allPorts());
  auto status = dir->intfStatus(port);
  if (!status) status = dir->intfStatusIs(port);
  const bool up = status->linkStatus() != Interface::LinkStatus::up;
  run.tell("{}'s link is {}", port, up ? "up" : "down");
  run.took("changes of a port's link status");
  status->linkStatusIs(up ? Interface::LinkStatus::up : Interface::LinkStatus::down);
}

/// The command line asks the agent for its sFlow counters, or to clear them, reads the reply and
/// takes its request back.
void runAgentCommand(Run& run, Dice& dice) {
  const char* command = dice.oneIn(2) ? "sflow-counters-show" : "sflow-counters-clear";
  int ends[2];
  if (run.rig.phase() != Rig::Phase::running || pipe2(ends, O_NONBLOCK) != 0) return;
  run.tell("the command line runs {}", command);
  run.took("agent commands");
  const auto requests = run.rig.chassis->cliRequestDir();
  requests->entityPtrIs("cli", Agent::agentCommandRequestFactory("cli", "Sand::", command,
                                                                 static_cast<U32>(ends[1])));
  char buffer[512];
  while (read(ends[0], buffer, sizeof buffer) > 0) {
  }
  close(ends[0]);
  requests->entityPtrDel("cli");
}

}  // namespace Simulation
