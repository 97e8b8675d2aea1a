// What the agent publishes for others, from the inputs alone.

#include <cmath>

#include "agent/AgentSm.gen.h"
#include "entities/Bridging.gen.h"
#include "entities/Ip.gen.h"
#include "entities/MrouteLib.gen.h"
#include "entities/Routing.gen.h"
#include "entities/SandConfig.gen.h"
#include "entities/SandRouting.gen.h"
#include "entities/Sflow.gen.h"
#include "entities/VirtualCable.gen.h"
#include "routing/IgmpSnooping.gen.h"
#include "sflow/Sampling.gen.h"
#include "system/Checks.h"
#include "system/Excuses.h"

namespace Simulation {
namespace {

const Umbric::IpAddr allPimRouters("224.0.0.13");

/// A VLAN that carries several IP interfaces follows one of them.
void checkPim(const Rig& rig, Judge& judge) {
  // Collects both states when a VLAN's interfaces disagree: one in the group and one outside give
  // {true, false}, so either published value passes. Interfaces that agree leave a single value to
  // match.
  std::map<U16, std::set<bool>> wanted;
  for (const auto& [intf, status] : rig.chassis->ipStatus()->ipIntfStatusIterator()) {
    const auto vlan = rig.chassis->intfVlanIdTable()->intfIdToVlanId(intf);
    if (!vlan.isNull()) wanted[vlan.value()].insert(status->mcaddrHas(allPimRouters));
  }
  const auto published = rig.status->pimEnabled();
  for (const auto& [vlan, states] : wanted) {
    // With no published object every VLAN counts as not enabled, which passes only where some
    // interface of the VLAN is outside the group.
    const bool enabled = published && published->pimVlanEnabled(Bridging::VlanId(vlan));
    judge
        .expect("PIM is enabled on a VLAN as its IP interface is in the PIM routers' group",
                states.contains(enabled))
        .about("VLAN {} is{} enabled", vlan, enabled ? "" : " not");
  }
  if (!published) return;
  for (const auto& [vlan, enabled] : published->pimVlanEnabledIterator()) {
    // The loop above starts from the VLANs that have an interface, so an entry left behind for any
    // other VLAN shows up only in this walk.
    judge
        .expect("PIM is enabled only on a VLAN with an IP interface", wanted.contains(vlan.value()))
        .about("VLAN {}", vlan);
    // An entry written false satisfies the first loop wherever false is wanted; only this
    // expectation tells it from a removed one.
    judge.expect("a VLAN that PIM leaves is removed, not written false", enabled)
        .about("VLAN {}", vlan);
  }
}

/// A member that nothing else contends with: on a port of its own, named by one group alone, with
/// a tag that no other member over its mux interface has.
bool isPlain(const Rig& rig, const VirtualCable::Config& config, IntfId mux,
             const VirtualCable::VcableIntf& member) {
  const IntfId intf = member.intfId();
  // An interface that is itself the mux of a group is in two roles at once, so it is not plain.
  // Both ends must be on ready cards, the mux as well as the member.
  if (intf == mux || config.groupsHas(intf) || !rig.isOnReadyCard(intf) ||
      !rig.isOnReadyCard(mux)) {
    return false;
  }
  for (const auto& [otherMux, group] : config.groupsIterator()) {
    for (const auto& [other, otherMember] : group->vcableIntfIterator()) {
      // Two ways to contend: the same interface named under another mux, or another interface with
      // the same tag under this mux. If A and B both have tag 5 over one mux, neither is plain;
      // the same tag over different muxes is no conflict.
      if (other == intf && otherMux != mux) return false;
      if (otherMux == mux && other != intf && otherMember.tag() == member.tag()) return false;
    }
  }
  return true;
}

// Works in three passes: what is published must be configured, what is enabled must be published,
// and what is configured must be published if it is plain. A contended member may be published or
// not, since these checks do not predict which one wins.
void checkCables(const Rig& rig, Judge& judge) {
  const auto config = rig.chassis->vcableConfig();
  const auto status = rig.chassis->vcableStatus();
  for (const auto& [mux, group] : status->groupsIterator()) {
    const auto configured = config->groups(mux);
    for (const auto& [intf, member] : group->vcableIntfIterator()) {
      // The member is compared as a whole with its configuration, so one published under an
      // outdated tag fails even though its interface is still configured.
      judge
          .expect("a cable publishes only its configured members",
                  configured && configured->vcableIntfHas(intf) &&
                      configured->vcableIntf(intf) == member && status->vcableEnabled(intf))
          .about("{} over {} with tag {}", intf, mux, member.tag());
    }
  }
  for (const auto& [intf, _] : status->vcableEnabledIterator()) {
    // The enabled entries are keyed by member alone, without a mux, so every published group has
    // to be searched for it.
    const auto carried = [&] {
      for (const auto& [mux, group] : status->groupsIterator()) {
        if (group->vcableIntfHas(intf)) return true;
      }
      return false;
    };
    judge.expect("a cable enables only the members that it publishes", carried()).about("{}", intf);
  }
  for (const auto& [mux, group] : config->groupsIterator()) {
    for (const auto& [intf, member] : group->vcableIntfIterator()) {
      if (!isPlain(rig, *config, mux, member)) continue;
      const auto published = status->groups(mux);
      // Either end's slot may supply the excuse. The mux's slot is pleaded only when the plea for
      // the member's slot yields false, and the pleas are made whether or not the expectation
      // holds.
      judge
          .expect("a cable publishes each configured member that nothing contends with",
                  published && published->vcableIntfHas(intf))
          .unlessNow(waitsForLimits, judge.plead(waitsForLimits, slotOf(intf)) ||
                                         judge.plead(waitsForLimits, slotOf(mux)))
          .about("{} over {} with tag {}", intf, mux, member.tag());
    }
  }
}

void checkRouting(const Rig& rig, Judge& judge) {
  const auto& chassis = *rig.chassis;
  judge
      .expect("the routing flags are published as they are set",
              chassis.sandRouteStatus()->routing() == chassis.routingInfo()->routing() &&
                  chassis.sandRoute6Status()->routing() == chassis.routing6Info()->routing())
      .about("{} and {}", chassis.sandRouteStatus()->routing(),
             chassis.sandRoute6Status()->routing());
  const Umbric::EthAddr mac = chassis.vrMacStatus()->teskVirtualMac();
  const Umbric::EthAddr published = chassis.sandVirtualRouterStatus()->virtualRouterMacAddress();
  judge.expect("the virtual router MAC is published as it is set", published == mac)
      .about("{} for {}", published, mac);
}

/// The chips number the polynomials their own way, and one of them means no flow hashing.
U8 hwPolynomialOf(const LagHashingProfile& profile) {
  constexpr U8 noFlowHashing = 12;
  constexpr U8 renumbered = 3;
  constexpr U8 renumberedTo = 13;
  // Flow hashing is tested first, so a profile with polynomial 3 gives 12 when flow hashing is off
  // and 13 when it is on. Other polynomials pass through unchanged.
  if (!profile.lagFlowHashOn()) return noFlowHashing;
  return profile.lagHashPolynomial() == renumbered ? renumberedTo : profile.lagHashPolynomial();
}

/// A slot hashes by the profile that it names, or by the global one if it names none that exists.
void checkHashing(const Rig& rig, Judge& judge) {
  const auto cli = rig.chassis->sysCliConfig();
  for (const auto& [slot, card] : rig.chassis->cardIterator()) {
    // A card without a cell machine or without any configured chip is not expected to have hashing
    // published.
    if (!card->cellSm() || card->fruConfig()->fapConfigs() == 0) continue;
    // The slot's entry is the key into the profiles. A name that matches no profile yields null
    // here, and the global profile is taken just as if no name were given.
    const auto own = cli->lagHashingProfiles(rig.chassis->loadBalanceConfig()->slotConfig(slot));
    const LagHashingProfile& profile = own ? *own : *cli->globalLagHashing();
    const auto hashing = rig.status->slotLagHashing(slot);
    // A missing entry fails before its fields are read. The polynomial is compared in the chips'
    // numbering, so the profile's own number goes through hwPolynomialOf first.
    judge
        .expect("a card hashes its LAGs by its slot's profile",
                hashing && hashing->l3LagHashOn() == profile.l3LagHashOn() &&
                    hashing->lagHashSymmetric() == profile.lagHashSymmetric() &&
                    hashing->lagHashSeed() == profile.lagHashSeed() &&
                    hashing->lagHashPolynomial().value() == hwPolynomialOf(profile))
        .about("{} by {}", card->name(), profile.name());
  }
}

/// A rate of 0 asks for nothing, and the last rate stays.
void checkSampleRate(const Rig& rig, Judge& judge) {
  const U32 request = rig.chassis->sflowHwConfig()->sampleRate();
  const U32 published = rig.chassis->sflowHwStatus()->sampleRate();
  if (request == 0) return;
  judge.expect("the sample rate is published as it is set", published == request)
      .about("{} for {}", published, request);
}

void checkSnooping(const Rig& rig, Judge& judge) {
  const U32 snooping = rig.chassis->igmpSnoopingStatus()->vlanStatusCount();
  // Equality covers both directions: trapping must start with the first snooping VLAN and stop
  // when the last one goes.
  judge
      .expect("IGMP is trapped while a VLAN snoops",
              rig.status->igmpTrappingEnabled() == (snooping > 0))
      .about("{} VLANs snoop", snooping);
}

/// The oldest chip decides which multicast the processor forwards and floods; IGMP it floods on
/// any chip.
void checkIgmpFlags(const Rig& rig, Judge& judge) {
  const auto agent = Zyl::uncheckedCast<AgentSm>(rig.chassis->agentSm());
  if (!agent || !agent->schanAccelIgmpSnoopingStatusDirSm()) return;
  const auto flags = agent->schanAccelIgmpSnoopingStatusDirSm()->igmpSnoopingHwConfig();
  if (!flags) return;
  // With petraA as the oldest chip all five flags must be true; with any other, only
  // igmpSwFloodingWhenSnoopingDisabled may be.
  const bool petraA = rig.status->oldestFapInSystem() == FapType::petraA;
  judge
      .expect("the IGMP hardware flags follow the oldest chip",
              flags->pimSwForwarding() == petraA &&
                  flags->linkLocalMulticastSwForwarding() == petraA &&
                  flags->igmpSwFloodingWhenSnoopingDisabled() &&
                  flags->pimSwFloodingWhenSnoopingDisabled() == petraA &&
                  flags->linkLocalMulticastSwFloodingWhenSnoopingDisabled() == petraA)
      .about("for {}: {} {} {} {} {}", rig.status->oldestFapInSystem(), flags->pimSwForwarding(),
             flags->linkLocalMulticastSwForwarding(), flags->igmpSwFloodingWhenSnoopingDisabled(),
             flags->pimSwFloodingWhenSnoopingDisabled(),
             flags->linkLocalMulticastSwFloodingWhenSnoopingDisabled());
}

/// The chip's own table: the rates that Petra can sample at, and the register value of each.
constexpr std::array<std::pair<U32, U32>, 30> petraRates{{
    {1, 4000},       {7895, 538000},  {17181, 250000}, {20116, 214000}, {25026, 172000},
    {29995, 144000}, {35019, 123700}, {39909, 108000}, {42961, 100000}, {45661, 95000},
    {49968, 86000},  {55085, 78000},  {61044, 71500},  {64977, 66000},  {70905, 61500},
    {75675, 57500},  {80028, 54000},  {85609, 50000},  {90329, 49000},  {100729, 44000},
    {202136, 21500}, {300830, 14500}, {411585, 10500}, {491351, 9000},  {600479, 7250},
    {699158, 6275},  {800363, 5525},  {906322, 4525},  {999518, 4450},  {1092840, 4000},
}};

/// Petra samples at the fastest rate of its table that is not above the request.
std::pair<U32, U32> petraRateFor(U32 request) {
  // The last matching row wins, so the table must stay in ascending order of rate. For 20000 the
  // rows 1, 7895 and 17181 match and 20116 does not, giving 17181 with register value 250000.
  // Starting from the first row covers a request that matches none.
  std::pair<U32, U32> row = petraRates.front();
  for (const auto& candidate : petraRates) {
    if (candidate.first <= request) row = candidate;
  }
  return row;
}

/// Arad samples one in a whole number of 65535ths, rounded up when the remainder exceeds it.
U32 aradRateFor(U32 request) {
  constexpr U32 fastest = 32767;
  constexpr U32 span = 65535;
  // Without this cap a request of 65535 would come out as one sample per span, a rate of 65535.
  if (request > fastest) return fastest;
  // The request must not be 0, which checkSampling rules out before calling. For 20000 the
  // quotient is 3 and the remainder 5535, so it becomes 4 and the rate 16383. For 300 the quotient
  // is 218 and the remainder 135, so it stays and the rate is 300.
  U32 samples = span / request;
  if (span % request > samples) ++samples;
  return span / samples;
}

}  // namespace

void checkOldRouterMac(const Rig& rig, Judge& judge, std::optional<Umbric::EthAddr> replaced) {
  const auto published = rig.chassis->sandVirtualRouterStatus();
  // With no replaced address given, the old MAC must equal the current one.
  const Umbric::EthAddr old = replaced ? *replaced : published->virtualRouterMacAddress();
  judge
      .expect("the old virtual router MAC is the one before the latest change, until anything runs",
              published->oldVirtualRouterMacAddress() == old)
      .about("{} for {}", published->oldVirtualRouterMacAddress(), old);
}

void checkSampling(const Rig& rig, Judge& judge, const SampleWatch& watch) {
  const U32 request = rig.chassis->sflowHwConfig()->sampleRate();
  if (request == 0) return;
  // The register value comes from Petra's row alone; Arad's rate has no part in it. A request of
  // 20000 expects 17181 on petraB, 16383 on arad and 250000 in the register.
  const auto [petraRate, registerValue] = petraRateFor(request);
  for (const auto& [type, hwRate] :
       {std::pair{FapType::petraB, petraRate}, std::pair{FapType::arad, aradRateFor(request)}}) {
    const SandDmaSflowRate rate = rig.driver->sflowRate(type);
    judge
        .expect("the driver samples at the chip's rate for the request",
                rate.swSampleRate() == request && rate.hwSampleRate() == hwRate)
        .about("{} at {} and {} for {}, not {}", type, rate.swSampleRate(), rate.hwSampleRate(),
               request, hwRate);
  }
  // The optional is nested. Empty outside means that the table's value stands, a value inside is
  // the one set by hand, and a filled outside with an empty inside means that both happened
  // between two looks, so nothing can be expected.
  if (watch.setByHand.has_value() && !*watch.setByHand) return;  // no telling which came last
  const U32 wanted = watch.setByHand ? **watch.setByHand : registerValue;
  const U32 published = rig.status->sflowHwSampleRateRegisterValue();
  judge
      .expect("the sampling register holds the table's value for the rate, or the one set since",
              published == wanted)
      .about("{} for {} at {}", published, wanted, petraRate);
}

namespace {

/// A register value set by hand stands until the rate is next worked out: when the request
/// changes, its configuration is pointed elsewhere, or a new machine starts.
void watchRegisterValue(const Rig& rig, SampleWatch& watch) {
  const auto agent = Zyl::uncheckedCast<AgentSm>(rig.chassis->agentSm());
  const auto rates = agent ? agent->sflowSm() : nullptr;
  const auto config = rates ? rates->sflowHwConfig() : nullptr;
  const auto cli = rates ? rates->sysCliConfig() : nullptr;
  const U32 request = config ? config->sampleRate() : 0;
  const U32 byHand = cli ? cli->wredSampleRateRegVal() : 0;
  // A request that drops to 0 does not count as working out the rate, but it is still remembered
  // below. Going from 1000 to 0 and back to 1000 therefore counts once, at the return.
  const bool worked = watch.rates.lock() != rates || config.get() != watch.requests ||
                      (request != watch.request && request != 0);
  // Zero means no value set by hand. The same value on another configuration object counts as set
  // anew.
  const bool set = byHand != 0 && (byHand != watch.byHand || cli.get() != watch.cli);
  if (worked && set) {
    // This fills the outer optional with an empty inner one; a reset would instead say that the
    // table's value stands.
    watch.setByHand = std::optional<U32>();
  } else if (worked) {
    watch.setByHand.reset();
  } else if (set) {
    watch.setByHand = byHand;
  }
  // Remembered on every call, even with no agent, so that the next look compares with this one.
  // Changes between two looks cannot be put in order.
  watch.rates = rates;
  watch.requests = config.get();
  watch.cli = cli.get();
  watch.request = request;
  watch.byHand = byHand;
}

}  // namespace

void watchSampleCount(const Rig& rig, SampleWatch& watch) {
  constexpr size_t kept = 16;
  // Has to come before the early return below, which is taken whenever the driver's count has not
  // moved.
  watchRegisterValue(rig, watch);
  const auto agent = Zyl::uncheckedCast<AgentSm>(rig.chassis->agentSm());
  const auto poll = agent ? agent->sflowTriggerCounterSm() : nullptr;
  // A due time belongs to the machine that armed it, so a new machine must not inherit it.
  if (poll.get() != watch.poll) watch.due.reset();
  watch.poll = poll.get();
  // Only a finite time is noted. When the clock is no longer armed, the last armed time stays, and
  // checkSamplePoll takes it as the moment of the final reading.
  if (poll && std::isfinite(poll->zylClock().timeMin())) watch.due = poll->zylClock().timeMin();
  const U64 count = rig.driver->rxSflowCount();
  // Only changes of the count are noted, in order of time, so each entry holds until the next one.
  if (!watch.counts.empty() && watch.counts.back().second == count) return;
  watch.counts.emplace_back(Zyl::now(), count);
  if (watch.counts.size() > kept) watch.counts.erase(watch.counts.begin());
}

/// While sFlow is on, the count is read when it is switched on and then every period, each reading
/// arming the next; once it is off, the reading already set is the last. What is published is the
/// driver's count as of the latest reading.
void checkSamplePoll(const Rig& rig, Judge& judge, const SampleWatch& watch) {
  constexpr double sameTime = 1e-6;
  const auto agent = Zyl::uncheckedCast<AgentSm>(rig.chassis->agentSm());
  const auto poll = agent ? agent->sflowTriggerCounterSm() : nullptr;
  if (!poll || !poll->sflowHwConfig()) return;
  const double now = Zyl::now();
  const double next = poll->zylClock().timeMin();
  double read = 0;
  if (poll->sflowHwConfig()->enabled()) {
    // An unarmed clock, whose next time is infinite, fails the upper bound, so this also demands
    // that a reading is armed.
    judge
        .expect("while sFlow is on, the sample count is read once a period",
                next > now && next <= now + poll->period() + sameTime)
        .about("next at {} at {}", next, now);
    // Each reading arms the next one period later: with a period of 5 and the next at 12, the last
    // was at 7.
    read = next - poll->period();
  } else {
    if (!watch.due || poll.get() != watch.poll) return;
    judge
        .expect("once sFlow is off, the sample count is read only when it was due",
                !std::isfinite(next) || std::abs(next - *watch.due) < sameTime)
        .about("next at {}, due at {}", next, *watch.due);
    // The last reading is still to come, so there is no moment yet to compare the published count
    // with.
    if (std::isfinite(next)) return;
    read = *watch.due;
  }
  std::optional<U64> count;
  for (const auto& [time, noted] : watch.counts) {
    if (std::abs(time - read) < sameTime) return;  // no telling which came first
    // Later entries overwrite earlier ones. With counts 10 at 1, 25 at 4 and 40 at 9, a reading at
    // 7 must have published 25.
    if (time < read) count = noted;
  }
  // Nothing noted before the reading, perhaps because older entries were dropped, leaves no count
  // to expect.
  if (!count || watch.counts.front().first > read) return;
  const U64 published = rig.chassis->sflowHwStatus()->hwSamples();
  judge
      .expect("the published sample count is the driver's as of the last reading",
              published == *count)
      .about("{} for {} read at {}", published, *count, read);
}

// Runs the checks that need only the present state. Those that depend on what happened before,
// checkOldRouterMac, checkSampling and checkSamplePoll, take that history as an argument and are
// not called from here.
void checkPublished(const Rig& rig, Judge& judge) {
  checkRouting(rig, judge);
  checkHashing(rig, judge);
  checkSampleRate(rig, judge);
  checkSnooping(rig, judge);
  checkIgmpFlags(rig, judge);
  checkPim(rig, judge);
  checkCables(rig, judge);
  checkVcableDevs(rig, judge);
}

}  // namespace Simulation
