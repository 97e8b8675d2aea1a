// The virtual cables' encapsulation and devices, as the slices and the published members give them.

#include <fmt/ranges.h>

#include "agent/Root.gen.h"
#include "entities/SandVcable.gen.h"
#include "entities/VirtualCable.gen.h"
#include "system/Checks.h"
#include "system/Excuses.h"
#include "vcable/LocalEntities.gen.h"
#include "vcable/Vcable.gen.h"
#include "zyl/Zyl.gen.h"

namespace Simulation {
namespace {

/// The devices that the running agent's cable has published, which nothing outside it mounts.
Zyl::Ptr<const VcableDevs> vcableDevsOf(const Rig& rig) {
  const auto creator = Zyl::uncheckedCast<AgentCreator>(rig.chassis->creator());
  const auto cable = creator ? creator->vcable() : nullptr;
  return cable ? cable->vcableDevs() : nullptr;
}

/// The one TPID that every slice reports, 0 when none reports; nothing while they disagree, as
/// the published one then stays whatever they last agreed on.
std::optional<U16> agreedTpid(const Rig& rig) {
  std::set<U16> reported;
  for (const auto& [_, entity] : rig.chassis->vcableSliceStatusDir()->entityPtrIterator()) {
    if (const auto slice = Zyl::dynamicCast<const VcableSliceStatus>(entity))
      reported.insert(slice->tpid());
  }
  if (reported.size() > 1) return std::nullopt;
  return reported.empty() ? 0 : *reported.begin();
}

}  // namespace

void checkTpid(const Rig& rig, Judge& judge,
               const std::map<std::string, Zyl::Ptr<Zyl::PtrInterface>>& looked) {
  const U16 configured = rig.chassis->vcableConfig()->tpid();
  for (const auto& [name, entity] : rig.chassis->vcableSliceConfigDir()->entityPtrIterator()) {
    const auto slice = Zyl::dynamicCast<const VcableSliceConfig>(entity);
    if (!slice) continue;
    const auto seen = looked.find(name);
    judge.expect("every slice takes the configured TPID", slice->tpid() == configured)
        .unlessNow(slicesUnlooked, seen == looked.end() || seen->second != entity)
        .about("{} has {} for {}", name, slice->tpid(), configured);
  }
  const std::optional<U16> agreed = agreedTpid(rig);
  const U16 published = rig.chassis->vcableStatus()->tpid();
  if (!agreed) return;
  judge.expect("the TPID that the slices agree on is published", published == *agreed)
      .about("{} for {}", published, *agreed);
}

void checkVcableDevs(const Rig& rig, Judge& judge) {
  const auto devs = vcableDevsOf(rig);
  if (!devs) return;
  std::set<std::string> published;
  for (const auto& [intf, _] : rig.chassis->vcableStatus()->vcableEnabledIterator()) {
    published.insert(intfDeviceName(intf));
  }
  for (const auto& [device, on] : devs->vcableDevIterator()) {
    judge
        .expect("the vcable devices are the published members' own",
                on && published.erase(std::string(device)) == 1)
        .about("{}", device);
  }
  judge.expect("every published member's device is a vcable device", published.empty())
      .about("{}", fmt::to_string(fmt::join(published, " ")));
}

void checkCableDriver(const Rig& rig, Judge& judge) {
  const U16 published = rig.chassis->vcableStatus()->tpid();
  if (agreedTpid(rig)) {
    judge.expect("the driver has the published TPID", rig.driver->vcableTpid() == published)
        .about("{} for {}", rig.driver->vcableTpid(), published);
  }
  const auto devs = vcableDevsOf(rig);
  if (!devs) return;
  // Which of several enabled members carries the id is the agent's to choose, and it sticks.
  for (const IntfId lag : allLags()) {
    std::set<U16> allowed;
    if (const auto placed = rig.status->lagStatus(lag)) {
      for (const auto& [port, id] : placed->memberIdIterator()) {
        if (devs->vcableDev(intfDeviceName(port))) allowed.insert(static_cast<U16>(id.value() + 1));
      }
    }
    const std::string device = intfDeviceName(lag);
    const U16 muxId = rig.driver->muxIdHas(device) ? rig.driver->muxId(device) : 0;
    judge
        .expect("a LAG carries the mux id of one of its vcable-enabled members, or none",
                allowed.empty() ? muxId == 0 : allowed.contains(muxId))
        .about("{} has {} for {}", lag, muxId, fmt::to_string(fmt::join(allowed, " ")));
  }
}

}  // namespace Simulation
