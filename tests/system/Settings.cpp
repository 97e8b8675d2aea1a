// What the operator and the other agents set beside the ports: MLAG, Tesk, the fabric monitor's
// settings and the chip kind of the system.

#include <limits>

#include "chassis/ByName.h"
#include "entities/Fhrp.gen.h"
#include "entities/Mlag.gen.h"
#include "entities/SandConfig.gen.h"
#include "system/Changes.h"
#include "system/Excuses.h"

namespace Simulation {
namespace {

constexpr std::array peerMacs{"02:1c:73:00:00:01", "02:1c:73:00:00:02"};
constexpr std::array teskMacs{"00:1c:73:00:00:00", "00:1c:73:00:00:01"};

const void* routingDmaMachine(const Rig& rig) {
  if (!rig.chassis->creator()) return nullptr;
  const Zyl::Value machine = Host::byName(rig.chassis->creator())("rsdsm");
  return machine.isNone() ? nullptr : machine.object()->pointer.get();
}

}  // namespace

void changeMlagConfig(Run& run, Dice&) {
  const auto config = run.rig.chassis->mlagConfig();
  const bool enabled = !config->peerMacRoutingEnabled();
  run.tell("peer-MAC routing is {} in the MLAG configuration", enabled ? "on" : "off");
  run.took("changes of the MLAG configuration");
  config->peerMacRoutingEnabledIs(enabled);
}

/// The MLAG agent learns the peer's MAC, and may learn another one while peer-MAC routing stays in
/// effect: the agent then keeps the MAC it took until peer-MAC routing changes.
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
  const Umbric::EthAddr before = status->peerMacAddr();
  if (mac == before) return;
  run.tell("the MLAG peer's MAC is {}{}", mac,
           status->peerMacRoutingEnabled() ? ", with peer-MAC routing on" : "");
  run.took(status->peerMacRoutingEnabled()
               ? "changes of the MLAG status: the peer's MAC, with peer-MAC routing on"
               : "changes of the MLAG status: the peer's MAC");
  status->peerMacAddrIs(mac);
  if (!status->peerMacRoutingEnabled() || run.rig.phase() == Rig::Phase::stopped) return;
  const auto machine = routingDmaMachine(run.rig);
  const auto keeps = [&rig = run.rig, status, machine] {
    return status->peerMacRoutingEnabled() && routingDmaMachine(rig) == machine;
  };
  run.judge.grantWhile(peerMacKept, keeps, before);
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
}

}  // namespace Simulation
