/*
 * Creates each listed entity type by its name and checks that its attributes have consecutive ids
 * in the listed order.
 */
#include "support/Observe.h"
#include "zyl/Entity.h"
#include "zyl/Generic.h"

namespace {

// Hosts rely on these ids, and reordering a definition would change them unnoticed.
TEST(AttributeIds, FollowTheDeclarationOrder) {
  const std::pair<std::string, Testing::Lines> types[] = {
      {"RoutingInfo",
       {"routingInfo", "routing6Info", "ipStatus", "ip6Status", "routing6HwConfig",
        "routing6HwStatus", "vrMacStatus"}},
      {"BridgingInfo", {"bridgingHwCapabilities", "bridgingConfig", "vlanStatusDir", "mlagStatus"}},
      {"TevoStatus", {"tevoHwStatus", "tevoHwPlatform"}},
      {"QosState", {"qosStatus", "qosHwStatus", "qosAclHwStatus"}},
      {"SandDmaConfig",
       {"routedPort", "virtualMac", "switchPort", "lagMember", "sflowSampleRatePetra",
        "sflowSampleRateArad", "peerRouterMac"}},
      {"SandDmaStatus", {"sandDmaLags", "switchPort", "getSandDmaLags"}},
  };
  for (const auto& [type, attributes] : types) {
    const auto entity =
        Zyl::GenericIf::create("Hardware::Sand::" + type, "name").as<Zyl::Ptr<Zyl::Entity>>();
    // Numbering restarts for each type: tevoHwStatus must be 258, tevoHwPlatform 259, and 260 must
    // be unknown.
    Zyl::AttributeId id = 258;
    for (const std::string& name : attributes) EXPECT_EQ(entity->attributeString(id++), name);
    // The id is now one past the last listed name, so an attribute added at the end of a type also
    // fails until it is listed here.
    EXPECT_EQ(entity->attributeString(id), "unknown") << type;
  }
}

}  // namespace
