/*
 * Declares the log handles of the two VRRP reactors: the configuration reactor logs the first
 * group, the status reactor the second.
 */
#pragma once

#include "zyl/Log.h"

namespace Hardware::Sand {

// About the configuration as a whole.
extern const Zyl::LogHandle VRRP_CONFIGURED_ADDRESSES_INCOMPATIBLE;
extern const Zyl::LogHandle VRRP_CONFIGURED_ADDRESSES_COMPATIBLE;
extern const Zyl::LogHandle VRRP_AND_TESK_CONFIGURATION_CONFLICTING;
// Needs two arguments, the feature now in effect and then the one removed; its Mlag counterpart
// below takes them in the same order.
extern const Zyl::LogHandle VRRP_AND_TESK_CONFIGURATION_NO_LONGER_CONFLICTING;
extern const Zyl::LogHandle VRRP_AND_MLAG_PEER_MAC_CONFIGURATION_CONFLICTING;
extern const Zyl::LogHandle VRRP_AND_MLAG_PEER_MAC_CONFIGURATION_NO_LONGER_CONFLICTING;

// About one address.
extern const Zyl::LogHandle VRRP_ADDRESS_INCOMPATIBLE;
extern const Zyl::LogHandle VRRP_ADDRESS_RECOVERED;
extern const Zyl::LogHandle VRRP_UNPROGRAMMED_ADDRESS_NO_LONGER_CONFIGURED;
extern const Zyl::LogHandle VRRP_INCOMPATIBLE_WITH_TESK;
extern const Zyl::LogHandle VRRP_INCOMPATIBLE_WITH_MLAG_PEER_MAC;

}  // namespace Hardware::Sand
