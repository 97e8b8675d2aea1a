/*
 * Simulates the kernel DMA driver on one shared SandDmaDriver singleton. A function builds a Call,
 * which records its name and arguments if asked and decides whether it fails; most changes then
 * run as a lambda inside Call::apply, which turns a failure into an errno. A refusal leaves its
 * text in the driver, where traceRefusal picks it up. LAG membership is held twice, in the LAG's
 * member table and in the driver's index by member name, and code that changes one must change the
 * other.
 */
#include "driver/Driver.h"

#include <cerrno>
#include <tuple>

#include "driver/Controls.gen.h"
#include "zyl/Singleton.h"

namespace Hardware::Sand {
namespace {

template <class T>
Zyl::String8 argumentText(const T& argument) {
  if constexpr (std::is_same_v<T, bool>) {
    return argument ? "true" : "false";
  } else {
    const Zyl::String8 text = Zyl::text(argument);
    // Showing an empty string as '' keeps the argument visible, as in sandDmaRoutedPortSet('', 5).
    // It also means the list is empty only before the first argument, which the separator logic in
    // text() relies on.
    return text.empty() ? "''" : text;
  }
}

// One call into the driver: records it, and applies the failures that were asked for. Its text is
// composed only for a recording or a refusal.
template <class... Arguments>
class Call {
 public:
  explicit Call(const char* name, Arguments... arguments) : name_(name), arguments_(arguments...) {
    // Recording happens on construction, before any failure is decided, so refused calls appear in
    // the log as well.
    if (driver_->recording()) driver_->record(text());
  }

  SandDmaDriver& driver() const { return *driver_; }

  bool fails() const {
    // An absent driver fails every call. The count is tested first so that the lookup by name is
    // skipped when no failures are set.
    return !driver_->present() || (driver_->failingCount() > 0 && driver_->failing(name_));
  }

  int refuse(int code) const {
    // Only the latest refusal keeps its text, while the count grows with each one.
    driver_->lastRefusalIs(text());
    driver_->refusalsIs(driver_->refusals() + 1);
    return code;
  }

  // Runs `change` on the driver unless the call is to fail. `change` gives an errno, or nothing
  // when it cannot fail.
  template <class Change>
  int apply(Change change) const {
    // The random draw comes last, so a call that fails anyway does not use up a random number.
    // Functions that return data test fails() alone and never draw, which leaves the random
    // sequence to the changes.
    if (fails() || driver_->drawFailure()) return refuse(EIO);
    // A lambda without a result cannot refuse, so its call counts as a success once it has run.
    if constexpr (std::is_void_v<decltype(change(*driver_))>) {
      change(*driver_);
      return 0;
    } else {
      const int code = change(*driver_);
      return code == 0 ? 0 : refuse(code);
    }
  }

 private:
  Zyl::String8 text() const {
    Zyl::String8 list;
    const auto append = [&](const auto& argument) {
      list += (list.empty() ? "" : ", ") + argumentText(argument);
    };
    std::apply([&](const auto&... argument) { (append(argument), ...); }, arguments_);
    return Zyl::format("{}({})", name_, list);
  }

  Zyl::Ptr<SandDmaDriver> driver_ = Zyl::singleton<SandDmaDriver>();
  const char* name_;
  // A string_view argument is held as a view, not as a copy of its characters, so a Call must not
  // outlive the caller's strings.
  std::tuple<Arguments...> arguments_;
};

// VLAN 0 is refused here, so it never becomes a key in the routed-port or topology maps.
bool isVlan(U32 vlanId) { return vlanId >= 1 && vlanId <= Bridging::VlanId::max().value(); }

// The id is checked while still signed; after the cast to U32 a negative id would look like a huge
// one.
bool isMemberId(int memberId) { return memberId >= 0 && memberId <= LagMemberId::max().value(); }

bool isTopology(U16 swTopoId) { return swTopoId <= SwTopoId::max().value(); }

LagId lagIdOf(const SandDmaInterface& interface) {
  constexpr U32 noDestination = 0xffffffff;
  constexpr U32 lagIdBits = 0x3ff;
  // With all bits set there is no LAG. Otherwise the low ten bits are the id: destination 0x8005
  // gives LAG 5, the reverse of lagIdToSysAggrPortId for ids up to 1023.
  return interface.destId() == noDestination ? LagId::null()
                                             : LagId(interface.destId() & lagIdBits);
}

// The empty name, and any other that is in no LAG, is left alone.
void releaseMember(SandDmaDriver& driver, const Zyl::String8& member) {
  // The index entry names the LAG and the id, so it is taken out first and then used to clear the
  // matching slot in the LAG.
  const SandDmaMembership old = driver.lagMemberDel(member);
  if (const auto lag = driver.interface(old.lagName())) lag->memberDel(old.memberId());
}

Zyl::String8 listDevices(const SandDmaDriver& driver, bool onlyUp) {
  Zyl::String8 names;
  for (const auto& [name, up] : driver.deviceIterator()) {
    if (up || !onlyUp) names += (names.empty() ? "" : " ") + name;
  }
  return names;
}

}  // namespace

int traceRefusal(const Zyl::TraceHandle& handle, int code, std::source_location caller) {
  constexpr int level = 0;
  const Zyl::TraceFacility& facility = handle.facility();
  // The message is composed only if the facility wants it at this level; the code is passed
  // through either way.
  if (code != 0 && facility.composes(level)) {
    // This is the driver's latest refusal, so tracing must come directly after the refused call.
    // Another refusal in between would be named instead.
    const Zyl::String8 call = Zyl::singleton<SandDmaDriver>()->lastRefusal();
    Zyl::traceHelper(facility, "<unknown>", Zyl::format("{} refused with error {}", call, code),
                     level, facility.enabled(level), caller.file_name(),
                     static_cast<int>(caller.line()), caller.function_name());
  }
  return code;
}

bool sandDmaProcSandDmaPresent() { return !Call(__func__).fails(); }

std::optional<Zyl::String8> readProcSandDma() {
  const Call call(__func__);
  if (call.fails()) return std::nullopt;
  // A preset text replaces the generated one entirely, routed ports included.
  if (!call.driver().procText().empty()) return call.driver().procText();
  Zyl::String8 text = "sand-dma driver status\nrouted ports internal vlan mapping:\n";
  for (const auto& [vlanId, device] : call.driver().routedPortIterator()) {
    text += Zyl::format("{} : {}\n", vlanId, device);
  }
  return text + "\n";
}

Zyl::String8 sandDmaListUpDevices() {
  const Call call(__func__);
  if (call.fails()) return {};
  const Zyl::String8 replaced = call.driver().upDevicesText();
  // An empty preset means that none was set, so the list is built from the devices; a preset
  // cannot be used to show an empty list.
  return replaced.empty() ? listDevices(call.driver(), true) : replaced;
}

Zyl::String8 sandDmaListDeviceParams() {
  const Call call(__func__);
  if (call.fails()) return {};
  const Zyl::String8 replaced = call.driver().deviceParamsText();
  return replaced.empty() ? listDevices(call.driver(), false) : replaced;
}

int sandDmaDevcleanup(std::string_view devName) {
  return Call(__func__, devName).apply([&](SandDmaDriver& driver) {
    const Zyl::String8 name(devName);
    if (!driver.deviceHas(name)) return ENODEV;
    driver.deviceDel(name);
    return 0;
  });
}

int sandDmaSetLagMode(U32 maxLags, U32 maxMembersPerLag, FapType fapType) {
  const Call call(__func__, maxLags, maxMembersPerLag, fapType);
  if (call.fails()) return call.refuse(EIO);
  // The type is checked before anything is stored, so a refused call leaves the earlier mode in
  // place.
  if (fapType != FapType::petraA && fapType != FapType::arad && fapType != FapType::jericho) {
    return call.refuse(EINVAL);
  }
  call.driver().maxLagsIs(maxLags);
  call.driver().maxMembersPerLagIs(maxMembersPerLag);
  call.driver().lagModeFapTypeIs(fapType);
  return 0;
}

int sandDmaIfadd(std::string_view ifName, int destId, int trafficClass,
                 std::string_view pandrelName, int petraNum, bool ctrl, bool hwLag,
                 std::string_view macAddr) {
  const Call call(__func__, ifName, destId, trafficClass, pandrelName, petraNum, ctrl, hwLag,
                  macAddr);
  return call.apply([&](SandDmaDriver& driver) {
    // The name is checked before interfaceIs, which would otherwise create an entry for a call
    // that is refused.
    if (ifName.empty()) return EINVAL;
    const auto interface = driver.interfaceIs(Zyl::Name(ifName));
    // A destination of -1 becomes 0xffffffff, which lagIdOf reads as no LAG.
    interface->destIdIs(static_cast<U32>(destId));
    interface->trafficClassIs(static_cast<U32>(trafficClass));
    interface->pandrelNameIs(Zyl::String8(pandrelName));
    interface->petraNumIs(static_cast<U32>(petraNum));
    interface->ctrlIs(ctrl);
    interface->hwLagIs(hwLag);
    interface->macAddrIs(Zyl::String8(macAddr));
    return 0;
  });
}

int sandDmaIfdel(std::string_view ifName) {
  return Call(__func__, ifName).apply([&](SandDmaDriver& driver) {
    const auto interface = driver.interfaceDel(Zyl::Name(ifName));
    if (!interface) return ENODEV;
    // The removed interface still holds its member table, which tells which index entries to drop.
    // Left behind, they would tie those devices to a LAG that is gone, or to a later one of the
    // same name.
    for (const auto& [id, member] : interface->memberIterator()) driver.lagMemberDel(member);
    driver.muxIdDel(Zyl::Name(ifName));
    return 0;
  });
}

int sandDmaLagMemberAdd(std::string_view lagDev, std::string_view memberDev, int memberId) {
  return Call(__func__, lagDev, memberDev, memberId).apply([&](SandDmaDriver& driver) {
    // All checks come before the first release, so a refused call moves no member.
    if (!isMemberId(memberId) || memberDev.empty()) return EINVAL;
    const Zyl::Name lagName(lagDev);
    const auto lag = driver.interface(lagName);
    if (!lag) return ENODEV;
    const Zyl::String8 member(memberDev);
    const auto id = static_cast<U32>(memberId);
    // The member leaves its old slot before the wanted slot is read. If et1 moves from id 0 to id
    // 1 of the same LAG, held by et2, the first release clears slot 0 and the second evicts et2.
    // If et1 already held id 1, the slot is empty by then and the second release does nothing.
    releaseMember(driver, member);
    releaseMember(driver, lag->member(id));
    lag->memberIs(id, member);
    driver.lagMemberIs(member, SandDmaMembership(lagName, id));
    return 0;
  });
}

int sandDmaLagMemberDel(std::string_view lagDev, int memberId) {
  return Call(__func__, lagDev, memberId).apply([&](SandDmaDriver& driver) {
    if (!isMemberId(memberId)) return EINVAL;
    const auto lag = driver.interface(Zyl::Name(lagDev));
    if (!lag) return ENODEV;
    // The inner call clears the slot and gives the name that held it, which the outer call removes
    // from the index.
    driver.lagMemberDel(lag->memberDel(static_cast<U32>(memberId)));
    return 0;
  });
}

Zyl::Ptr<SandDmaLags> sandDmaListLags() {
  const Call call(__func__);
  if (call.fails()) return nullptr;
  // Built in two passes, since routed VLANs are keyed by VLAN and not by LAG: first the LAGs with
  // their members, then the VLAN of each LAG that has one.
  const auto lags = SandDmaLags::SandDmaLagsIs("sandDmaLags");
  for (const auto& [name, interface] : call.driver().interfaceIterator()) {
    LagDevice device(name, lagIdOf(*interface));
    for (const auto& [id, member] : interface->memberIterator()) {
      device.lagMemberDeviceIs(LagMemberDevice(member, LagMemberId(id)));
    }
    lags->lagDeviceIs(device);
  }
  for (const auto& [vlanId, name] : call.driver().routedPortIterator()) {
    // Routed ports may also be plain devices, which have no entry in this table.
    if (!lags->lagDeviceHas(name)) continue;
    LagDevice device = lags->lagDevice(name);
    device.routedVlanIdIs(Bridging::VlanIdOrNone(vlanId));
    // The VLAN was set on a local value, so it has to be stored again to reach the table.
    lags->lagDeviceIs(device);
  }
  return lags;
}

int sandDmaRoutedPortSet(std::string_view devName, U32 vlanId) {
  return Call(__func__, devName, vlanId).apply([&](SandDmaDriver& driver) {
    if (!isVlan(vlanId)) return EINVAL;
    if (devName.empty()) {
      driver.routedPortDel(vlanId);
    } else {
      // The binding is keyed by VLAN: a second device on the same VLAN replaces the first, while
      // one device may be bound to several VLANs.
      driver.routedPortIs(vlanId, Zyl::String8(devName));
    }
    return 0;
  });
}

int sandDmaVirtualMacSet(Umbric::EthAddr mac) {
  return Call(__func__, mac).apply([&](SandDmaDriver& driver) { driver.virtualMacIs(mac); });
}

int sandDmaPeerRouterMacSet(Umbric::EthAddr mac) {
  return Call(__func__, mac).apply([&](SandDmaDriver& driver) { driver.peerRouterMacIs(mac); });
}

StpState* sandDmaAllocateStpState() {
  const Call call(__func__);
  // The handle points into the singleton, which keeps ownership; callers must not delete it.
  return call.fails() ? nullptr : &call.driver().stpState();
}

int sandDmaVidToTopoIdSet(StpState* handle, U16 vlanId, U16 swTopoId) {
  // The handle is left out of the recorded arguments and only tested for null, since the change
  // always goes to the singleton.
  return Call(__func__, vlanId, swTopoId).apply([&](SandDmaDriver& driver) {
    if (!handle || !isVlan(vlanId) || !isTopology(swTopoId)) return EINVAL;
    // Topology 0 is kept as the absence of an entry, so setting it removes the mapping.
    if (swTopoId == 0) {
      driver.vidToTopoIdDel(vlanId);
    } else {
      driver.vidToTopoIdIs(vlanId, swTopoId);
    }
    return 0;
  });
}

U16 sandDmaVidToTopoIdGet(StpState* handle, U16 vlanId) {
  const Call call(__func__, vlanId);
  // A missing handle and a failed call also give 0, so the caller cannot tell them from topology
  // 0.
  return !handle || call.fails() ? 0 : call.driver().vidToTopoId(vlanId);
}

int sandDmaTopoPortStateSet(StpState* handle, U16 swTopoId, U16 port, bool wholeTopology,
                            bool forwarding) {
  const Call call(__func__, swTopoId, port, wholeTopology, forwarding);
  return call.apply([&](SandDmaDriver& driver) {
    if (!handle || !isTopology(swTopoId)) return EINVAL;
    auto& ports = driver.stpState().forwarding[swTopoId];
    // The port table is made on the first state set for a topology; until then forwarding()
    // reports false for its ports.
    if (!ports) ports = std::make_unique<StpState::Ports>();
    if (!wholeTopology) {
      ports->set(port, forwarding);
    } else if (forwarding) {
      ports->set();
    } else {
      ports->reset();
    }
    return 0;
  });
}

bool sandDmaTopoPortStateGet(StpState* handle, U16 swTopoId, U16 port) {
  const Call call(__func__, swTopoId, port);
  return handle && !call.fails() && call.driver().forwarding(swTopoId, port);
}

int sandDmaSetDscpToTc(U32 dscp, U32 trafficClass) {
  return Call(__func__, dscp, trafficClass).apply([&](SandDmaDriver& driver) {
    driver.dscpToTcIs(dscp, trafficClass);
  });
}

int sandDmaSetCosToTc(U32 cos, U32 trafficClass) {
  return Call(__func__, cos, trafficClass).apply([&](SandDmaDriver& driver) {
    driver.cosToTcIs(cos, trafficClass);
  });
}

int sandDmaSetTcToCos(U32 trafficClass, U32 cos) {
  return Call(__func__, trafficClass, cos).apply([&](SandDmaDriver& driver) {
    driver.tcToCosIs(trafficClass, cos);
  });
}

int sandDmaSflowSampleRateSet(U32 swSampleRate, U32 hwSampleRate, bool enforce, FapType fapType) {
  const Call call(__func__, swSampleRate, hwSampleRate, enforce, fapType);
  return call.apply([&](SandDmaDriver& driver) {
    driver.sflowRateIs(fapType, SandDmaSflowRate(swSampleRate, hwSampleRate, enforce));
    // An enforced rate clears the marks left by sandDmaDisableSflowDrops, so to end up with drops
    // disabled, set the rate first and disable afterwards.
    if (enforce) driver.sflowDropsDisabledDelAll();
  });
}

int sandDmaDisableSflowDrops(FapType fapType) {
  return Call(__func__, fapType).apply([&](SandDmaDriver& driver) {
    driver.sflowDropsDisabledIs(fapType, true);
  });
}

U64 sandDmaRxSflowCount() {
  const Call call(__func__);
  // A failed call reads as a count of 0, just like a driver that has seen no samples.
  return call.fails() ? 0 : call.driver().rxSflowCount();
}

U64 sandDmaRxSflowDropCount() {
  const Call call(__func__);
  return call.fails() ? 0 : call.driver().rxSflowDropCount();
}

int sandDmaVcableSetMuxid(std::string_view lagDev, U16 muxId) {
  return Call(__func__, lagDev, muxId).apply([&](SandDmaDriver& driver) {
    // The LAG is not looked up, so an id can be set before sandDmaIfadd; sandDmaIfdel removes it
    // along with the interface.
    if (muxId == 0) {
      driver.muxIdDel(Zyl::String8(lagDev));
    } else {
      driver.muxIdIs(Zyl::String8(lagDev), muxId);
    }
  });
}

int sandDmaVcableSetProto(U16 tpid) {
  return Call(__func__, tpid).apply([&](SandDmaDriver& driver) { driver.vcableTpidIs(tpid); });
}

}  // namespace Hardware::Sand
