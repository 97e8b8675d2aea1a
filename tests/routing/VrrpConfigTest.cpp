/*
 * Checks how VRRP groups in the configuration become virtual MACs, and which messages are logged
 * when those MACs do not fit together or when VRRP meets a Tesk or MLAG peer MAC. The tests edit
 * configuration owned by the chassis, and the running machine takes in each change at once. They
 * read the result with macCount() and takeLog(). Taking the log empties it, so each expectation
 * covers what was logged since the log was last taken.
 */
#include <functional>

#include "chassis/ByName.h"
#include "entities/Mlag.gen.h"
#include "routing/VirtualRmac.gen.h"
#include "routing/VrrpConfig.gen.h"
#include "support/ChassisTest.h"

namespace Hardware::Sand {
namespace {

namespace Fhrp = Routing::Fhrp;
using testing::ElementsAre;
using testing::IsEmpty;
using Testing::takeLog;

constexpr Umbric::IpAddr address(10, 0, 0, 1);
const Umbric::EthAddr teskMac("02:00:00:00:00:01");
const Umbric::IntfId vlan10("Vlan10");

const std::string teskConflict =
    "VRRP_AND_TESK_CONFIGURATION_CONFLICTING: VRRP configuration will be ignored because TESK is "
    "configured.";
const std::string mlagConflict =
    "VRRP_AND_MLAG_PEER_MAC_CONFIGURATION_CONFLICTING: VRRP configuration will be ignored because "
    "Mlag peerMac is configured.";

// `winner` takes effect because `loser` went away, and either side can be VRRP. `conflict` names
// the other party of the clash in both cases.
std::string ended(const char* conflict, const char* winner, const char* loser) {
  return Zyl::format(
      "VRRP_AND_{}_CONFIGURATION_NO_LONGER_CONFLICTING: {} configuration now in effect because {} "
      "was deconfigured.",
      conflict, winner, loser);
}

std::string incompatible(const char* list) {
  return Zyl::format(
      "VRRP_CONFIGURED_ADDRESSES_INCOMPATIBLE: Configured VRRP groups result in the following "
      "incompatible addresses: {}.  Addresses may only vary in the lower 3 bits.",
      list);
}

class VrrpConfig : public Testing::ChassisTest {
 protected:
  VrrpConfig() { config->vrrpConfig()->vrrpIntfConfigIs(intf); }

  // The address is set before the group is attached, so a running agent never sees it without one.
  // A group already attached under the same id is replaced.
  Zyl::Ptr<Fhrp::VrrpVirtualRouterConfig> addGroup(U8 vrId) {
    const auto group = Fhrp::vrrpVirtualRouterConfigFactory(Fhrp::VrId(vrId));
    group->primaryAddrIs(address);
    intf->virtualRouterConfigIs(group);
    return group;
  }

  Zyl::Ptr<AradVirtualRmacCompatibilitySm> machine() const {
    return Zyl::uncheckedCast<AradVirtualRmacCompatibilitySm>(chassis->virtualRmacSm());
  }
  U32 macCount() const { return machine()->aradVirtualRmacConfigReactor()->vrrpVirtualMacs(); }

  const Zyl::Ptr<Fhrp::Config> config = chassis->fhrpConfig();
  const Zyl::Ptr<Fhrp::VrrpIntfConfig> intf = Fhrp::vrrpIntfConfigFactory(vlan10);
};

TEST_F(VrrpConfig, AGroupHasAMacForEachFamilyWithAnAddress) {
  const auto group = addGroup(1);
  chassis->startAgent();
  // The secondary address comes before the primary goes, and alone keeps the IPv4 MAC. The IPv6
  // address then adds a second MAC, and 01:01 and 02:01 differ above the lower 3 bits.
  group->secondaryAddrsIs(address, true);
  group->primaryAddrIs({});
  EXPECT_EQ(macCount(), 1);
  group->ip6AddrsIs(Umbric::Ip6Addr("fe80::1"), true);
  EXPECT_THAT(takeLog(),
              ElementsAre(incompatible("(Vlan10 00:00:5e:00:01:01), (Vlan10 00:00:5e:00:02:01)")));
  group->secondaryAddrsDel(address);
  EXPECT_THAT(takeLog(), ElementsAre(testing::StartsWith("VRRP_CONFIGURED_ADDRESSES_COMPATIBLE")));

  addGroup(1);
  EXPECT_THAT(takeLog(), IsEmpty())
      << "the replaced group's IPv6 MAC goes before the IPv4 one comes";
  EXPECT_EQ(macCount(), 1);
}

TEST_F(VrrpConfig, MacsGoWithAnyLevelOfTheConfiguration) {
  addGroup(1);
  addGroup(2);
  chassis->startAgent();
  const auto vrrp = config->vrrpConfig();
  const std::function<void()> removals[] = {
      [&] { vrrp->vrrpIntfConfigDel(vlan10); },
      [&] { vrrp->vrrpIntfConfigIs(Fhrp::vrrpIntfConfigFactory(vlan10)); },
      [&] { config->vrrpConfigIs(nullptr); },
      [&] { config->vrrpConfigIs(Fhrp::vrrpConfigFactory("other")); }};
  for (const auto& removal : removals) {
    removal();
    EXPECT_EQ(macCount(), 0);
    // Both levels are put back whichever was removed. One that never left is simply written again,
    // and its MACs must not be counted twice.
    vrrp->vrrpIntfConfigIs(intf);
    config->vrrpConfigIs(vrrp);
    EXPECT_EQ(macCount(), 2);
  }
}

TEST_F(VrrpConfig, AnIncompatibleSetIsListedAtEveryChange) {
  for (const U8 vrId : {1, 8, 9}) addGroup(vrId);
  chassis->startAgent();
  const auto two = incompatible("(Vlan10 00:00:5e:00:01:01), (Vlan10 00:00:5e:00:01:08)");
  // MACs are taken in one at a time: 1 and 8 differ in the fourth bit and give the first message,
  // and 9 gives the second with all three. After 1 goes, 8 is alone, and 10 fits it without a
  // further message.
  EXPECT_THAT(takeLog(),
              ElementsAre(two, testing::HasSubstr("01:08), (Vlan10 00:00:5e:00:01:09)")));
  intf->virtualRouterConfigDel(Fhrp::VrId(9));
  EXPECT_THAT(takeLog(), ElementsAre(two));

  intf->virtualRouterConfigDel(Fhrp::VrId(1));
  addGroup(10);
  EXPECT_THAT(takeLog(), ElementsAre(testing::StartsWith("VRRP_CONFIGURED_ADDRESSES_COMPATIBLE")));
}

TEST_F(VrrpConfig, ConflictsAreLoggedAsTheyBeginAndEnd) {
  chassis->startAgent();
  const auto tesk = [&](bool on) {
    config->teskConfig()->virtualMacIs(on ? teskMac : Umbric::EthAddr());
    return takeLog();
  };
  const auto mlag = [&](bool on) {
    chassis->mlagConfig()->peerMacRoutingEnabledIs(on);
    return takeLog();
  };
  EXPECT_THAT(tesk(true), IsEmpty());
  EXPECT_THAT(mlag(true), IsEmpty());
  addGroup(1);
  EXPECT_THAT(takeLog(), ElementsAre(teskConflict));
  // Until the hardware supports it, peer MAC routing is reported as part of the Tesk conflict.
  // That conflict therefore outlasts the Tesk MAC here and ends only when peer MAC routing goes
  // off.
  EXPECT_THAT(tesk(false), IsEmpty());
  EXPECT_THAT(mlag(false), ElementsAre(ended("TESK", "VRRP", "TESK")));

  chassis->mlagHwStatus()->peerMacRoutingSupportedIs(true);
  EXPECT_THAT(tesk(true), ElementsAre(teskConflict));
  config->teskConfigIs(nullptr);
  EXPECT_THAT(takeLog(), ElementsAre(ended("TESK", "VRRP", "TESK"),
                                     ended("MLAG_PEER_MAC", "VRRP", "Mlag peerMac")));

  // The helper writes through teskConfig(), which is null since the removal above.
  config->teskConfigIs(Fhrp::teskConfigFactory("tesk"));
  EXPECT_THAT(mlag(true), ElementsAre(mlagConflict));
  EXPECT_THAT(tesk(true), ElementsAre(teskConflict));
  intf->virtualRouterConfigDelAll();
  EXPECT_THAT(takeLog(), ElementsAre(ended("TESK", "TESK", "VRRP"),
                                     ended("MLAG_PEER_MAC", "Mlag peerMac", "VRRP")));
}

// The conflicts the reactor holds after any of these histories are those a fresh one finds.
TEST_F(VrrpConfig, ConflictsEndAsAFreshReactorFindsThem) {
  const auto mounted = chassis->mlagConfig();
  const auto other = Mlag::configFactory("other");
  other->peerMacRoutingEnabledIs(true);
  const auto reactorByName = [&](auto... arguments) {
    Host::byName(machine()->aradVirtualRmacConfigReactor())(arguments...);
  };
  const struct {
    const char* path;
    std::function<void()> change;
  } paths[] = {
      {"MLAG configuration pointed elsewhere and back",
       [&] {
         // While the reactor watches `other` it gets no word of the mounted configuration, so it
         // must read the new value when it is pointed back.
         reactorByName("mlagConfigIs", other);
         mounted->peerMacRoutingEnabledIs(true);
         reactorByName("mlagConfigIs", mounted);
       }},
      {"MLAG configuration taken away and given back",
       [&] {
         reactorByName("mlagConfigDel");
         mounted->peerMacRoutingEnabledIs(false);
         reactorByName("mlagConfigIs", mounted);
       }},
      {"Tesk MAC set while stopped",
       [&] {
         chassis->stopAgent();
         config->teskConfig()->virtualMacIs(teskMac);
         chassis->startAgent();
       }},
      {"Tesk configuration replaced", [&] { config->teskConfigIs(Fhrp::teskConfigFactory("t")); }},
  };
  addGroup(1);
  // The configuration carries over from path to path, so their order counts: the first leaves peer
  // MAC routing on for the second to switch off, and the third sets the Tesk MAC that the fourth
  // drops.
  for (const auto& [path, change] : paths) {
    chassis->startAgent();
    change();
    const auto conflicts = [&] {
      const auto reactor = machine()->aradVirtualRmacConfigReactor();
      return std::pair(reactor->lastLoggedTeskVrrpConflicting(),
                       reactor->lastLoggedMlagPeerMacVrrpConflicting());
    };
    const auto lived = conflicts();
    chassis->restartAgent();
    EXPECT_EQ(conflicts(), lived) << path;
    chassis->stopAgent();
  }
}

TEST_F(VrrpConfig, IgnoredDeletionsChangeNothing) {
  addGroup(1);
  config->teskConfig()->virtualMacIs(teskMac);
  chassis->startAgent();
  EXPECT_THAT(takeLog(), ElementsAre(teskConflict));
  // From here on the reactor keeps the MAC of a group that no longer exists, and a conflict whose
  // sides are both gone is not logged as ended.
  machine()->ignoreDeletionIs(true);
  intf->virtualRouterConfigDelAll();
  config->teskConfigIs(nullptr);
  EXPECT_EQ(macCount(), 1);
  EXPECT_THAT(takeLog(), IsEmpty());
}

TEST_F(VrrpConfig, ATeardownCountsAsDeconfigurationOnlyUnderALiveMachineThatWasNotWarned) {
  addGroup(1);
  config->teskConfig()->virtualMacIs(teskMac);
  chassis->startAgent();
  // Dropped under a running agent, the machine takes its VRRP groups with it, which is logged as
  // the end of the conflict. An ordinary stopAgent(), tried next, must not log that.
  chassis->virtualRmacSmIs(nullptr);
  EXPECT_THAT(takeLog(), ElementsAre(teskConflict, ended("TESK", "TESK", "VRRP")));

  chassis->restartAgent();
  chassis->stopAgent();
  EXPECT_THAT(takeLog(), ElementsAre(teskConflict));

  chassis->startAgent();
  // This reference keeps the reactor alive past its machine. When it is released there is no
  // machine left, and no end is logged.
  auto orphan = machine()->aradVirtualRmacConfigReactor();
  chassis->virtualRmacSmIs(nullptr);
  orphan = nullptr;
  EXPECT_THAT(takeLog(), ElementsAre(teskConflict));
}

}  // namespace
}  // namespace Hardware::Sand
