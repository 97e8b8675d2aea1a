/*
 * Gives the cable tests a running agent on a simulated chassis and turns each stage of its state
 * into short lines of text. A test changes the configuration or the simulator, calls settle(), and
 * compares the lines for slice configuration, local tunnels, requests or published cables.
 * Disturbances is attached before a step to count what changed during it, which a comparison of
 * end states would miss.
 */
#pragma once

#include "agent/Root.gen.h"
#include "chassis/VcableSimulator.gen.h"
#include "driver/Helpers.h"
#include "entities/SandStatus.gen.h"
#include "entities/SandVcable.gen.h"
#include "entities/VirtualCable.gen.h"
#include "support/ChassisTest.h"
#include "vcable/LocalEntities.gen.h"
#include "vcable/Vcable.gen.h"
#include "zyl/Zyl.gen.h"

namespace Testing {

inline const Umbric::IntfId muxA("Ethernet3/48"), muxB("Ethernet4/48");
// The first number is that of the card, so port5 needs a Linecard5, which the fixture does not
// insert.
inline const Umbric::IntfId port3("Ethernet3/1"), port4("Ethernet4/1"), port5("Ethernet5/1");

/// A running agent with slices on Linecard3 and Linecard4. State reads as lines, in which
/// "3/1:10>3/48" is Ethernet3/1 with tag 10 over Ethernet3/48.
class VcableTest : public ChassisTest {
 protected:
  VcableTest() {
    // The slices exist before the agent starts, so it finds them at its start.
    simulator->sliceIs("Linecard3");
    simulator->sliceIs("Linecard4");
    chassis->startAgent();
  }

  // Looked up on each call instead of being kept, since tests stop and restart the agent.
  Zyl::Ptr<Hardware::Sand::Vcable> vcable() const { return creator()->vcable(); }

  void settle() const { advance(0); }

  // Linecard12 has no slice here; the entry comes and goes only for the sake of the change.
  void changeSlot() const {
    chassis->sysStatus()->slotInfoIs("Linecard12", {});
    chassis->sysStatus()->slotInfoDel("Linecard12");
  }

  static std::string brief(Umbric::IntfId intf) {
    // Cuts a fixed length, so it suits only names that begin with "Ethernet".
    return intf.stringValue().substr(std::string_view("Ethernet").size());
  }
  static std::string brief(const VirtualCable::VcableIntf& member) {
    return Zyl::format("{}:{}", brief(member.intfId()), member.tag());
  }
  // The text puts the member first, although the constructor takes the mux interface first:
  // VcableTunnel(muxA, 11, port4) reads "4/1:11>3/48".
  static std::string brief(const Hardware::Sand::VcableTunnel& tunnel) {
    return Zyl::format("{}:{}>{}", brief(tunnel.vcableIntfId()), tunnel.tag(),
                       brief(tunnel.muxIntfId()));
  }

  Lines sliceEntries(const Zyl::Name& card) const {
    // This is what the slice is asked to do, not what it reports. The slice must be present.
    const auto slice = simulator->slice(card)->config();
    Lines lines;
    for (const auto& [intf, _] : slice->muxIntfIterator()) lines.push_back("mux " + brief(intf));
    for (const auto& [_, member] : slice->vcableIntfIterator()) lines.push_back(brief(member));
    return lines;
  }

  Lines localTunnels() const {
    Lines lines;
    for (const auto& [_, tunnel] : vcable()->localMap()->tunnelIterator()) {
      lines.push_back(brief(tunnel));
    }
    return lines;
  }

  Lines requests() const {
    const auto requested = chassis->vtConfig();
    Lines lines;
    // Default translations come before tunnels, and tests that compare with ElementsAre rely on
    // that order. The tunnel's flag is not shown.
    for (const auto& [_, eve] : requested->defaultEveIterator()) {
      lines.push_back("eve " + brief(eve));
    }
    for (const auto& [tunnel, _] : requested->p2pTunnelIterator()) lines.push_back(brief(tunnel));
    return lines;
  }

  /// Also checks that the groups, the flags and the devices name the same interfaces.
  Lines published() const {
    const auto devices = vcable()->vcableDevs();
    Lines lines;
    for (const auto& [muxIntf, group] : status->groupsIterator()) {
      EXPECT_GT(group->vcableIntfCount(), 0) << muxIntf;
      for (const auto& [intf, member] : group->vcableIntfIterator()) {
        lines.push_back(brief(member) + ">" + brief(muxIntf));
        EXPECT_TRUE(status->vcableEnabled(intf)) << intf;
        EXPECT_TRUE(devices->vcableDev(Hardware::Sand::intfDeviceName(intf))) << intf;
      }
    }
    // The loop finds missing flags and devices; the counts find surplus ones. An interface in two
    // groups fails too, with two lines but one flag.
    EXPECT_EQ(status->vcableEnabledCount(), lines.size());
    EXPECT_EQ(devices->vcableDevCount(), lines.size());
    return lines;
  }

  const Zyl::Ptr<Host::VcableSimulator> simulator = chassis->vcableSimulator();
  const Zyl::Ptr<VirtualCable::Config> config = chassis->vcableConfig();
  const Zyl::Ptr<VirtualCable::Status> status = chassis->vcableStatus();
};

/// Counts the changes to the requests, and the times that an interface lost its enabled flag.
class Disturbances {
 public:
  explicit Disturbances(Host::Chassis& chassis) {
    requests_.notifierIs(chassis.vtConfig());
    flags_.notifierIs(chassis.vcableStatus());
  }

  int requestChanges() const { return requests_.count; }
  int outages() const { return flags_.count; }

 private:
  struct : Hardware::Sand::VcableVlanTrans::NotifieeConst {
    void onDefaultEve(Umbric::IntfId) override { ++count; }
    // Additions, changes and deletions all count, so zero means that the requests were left alone.
    void onP2pTunnel(const Hardware::Sand::VcableTunnel&) override { ++count; }
    int count = 0;
  } requests_;
  struct : VirtualCable::Status::NotifieeConst {
    void onVcableEnabled(Umbric::IntfId intf) override {
      // Adds one only if the flag is off when the change arrives; switching it on adds nothing.
      count += !notifier()->vcableEnabled(intf);
    }
    int count = 0;
  } flags_;
};

}  // namespace Testing
