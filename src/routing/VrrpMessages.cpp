/*
 * Defines the messages that the VRRP reactors log, each with its name, severity, text, explanation
 * and advised action. The %s places are filled in order from the arguments that follow the handle
 * in Zyl::log, so a change to a text must be matched where it is logged. The header has to be
 * included here: its extern declarations give these const objects external linkage, without which
 * other source files could not link to them.
 */
#include "routing/VrrpMessages.h"

namespace Hardware::Sand {

using enum Zyl::LogSeverity;

// The one argument is the full list of configured addresses, each with its interface. As for the 3
// bits, MACs that end in 0x01 and 0x07 go together, while 0x07 and 0x08 differ in a higher bit.
const Zyl::LogHandle VRRP_CONFIGURED_ADDRESSES_INCOMPATIBLE(
    "VRRP_CONFIGURED_ADDRESSES_INCOMPATIBLE", error,
    "Configured VRRP groups result in the following incompatible addresses: %s.  Addresses may "
    "only vary in the lower 3 bits.",
    "VRRP MAC addresses may only differ in the lower 3 bits.",
    "Remove the incompatible VRRP configuration.");

// Logged only after the incompatible message, so it never appears for a configuration that was
// fine from the start.
const Zyl::LogHandle VRRP_CONFIGURED_ADDRESSES_COMPATIBLE(
    "VRRP_CONFIGURED_ADDRESSES_COMPATIBLE", error,
    "VRRP configuration is now compatible with hardware.",
    "VRRP configuration is now compatible with hardware.", Zyl::NoActionRequired);

const Zyl::LogHandle VRRP_AND_TESK_CONFIGURATION_CONFLICTING(
    "VRRP_AND_TESK_CONFIGURATION_CONFLICTING", error,
    "VRRP configuration will be ignored because TESK is configured.",
    "VRRP and TESK cannot be configured at the same time.",
    "Remove either the VRRP or TESK configuration.");

// The first name is the feature that takes effect, the second the one that was removed; the same
// text thus serves both directions.
const Zyl::LogHandle VRRP_AND_TESK_CONFIGURATION_NO_LONGER_CONFLICTING(
    "VRRP_AND_TESK_CONFIGURATION_NO_LONGER_CONFLICTING", error,
    "%s configuration now in effect because %s was deconfigured.",
    "VRRP and TESK configuration no longer conflicting.", Zyl::NoActionRequired);

const Zyl::LogHandle VRRP_AND_MLAG_PEER_MAC_CONFIGURATION_CONFLICTING(
    "VRRP_AND_MLAG_PEER_MAC_CONFIGURATION_CONFLICTING", error,
    "VRRP configuration will be ignored because Mlag peerMac is configured.",
    "VRRP and Mlag peerMac cannot be configured at the same time.",
    "Remove either the VRRP or Mlag peerMac configuration.");

const Zyl::LogHandle VRRP_AND_MLAG_PEER_MAC_CONFIGURATION_NO_LONGER_CONFLICTING(
    "VRRP_AND_MLAG_PEER_MAC_CONFIGURATION_NO_LONGER_CONFLICTING", error,
    "%s configuration now in effect because %s was deconfigured.",
    "VRRP and Mlag peerMac configuration no longer conflicting.", Zyl::NoActionRequired);

// Takes the MAC, its interface and then the prefix in force, which is a masked address and need
// not be a configured one.
const Zyl::LogHandle VRRP_ADDRESS_INCOMPATIBLE(
    "VRRP_ADDRESS_INCOMPATIBLE", error,
    "VRRP MAC address %s in %s is incompatible with the most significant bytes of the currently "
    "programmed addresses %s. Addresses may only vary in the lower 3 bits.",
    "VRRP MAC addresses may only differ in the lower 3 bits.",
    "Remove the incompatible VRRP groups.");

// Logged when a rebuild finds that a MAC listed as left out now fits.
const Zyl::LogHandle VRRP_ADDRESS_RECOVERED(
    "VRRP_ADDRESS_RECOVERED", error,
    "Successfully programmed VRRP MAC address %s in %s that was previously unable to fit in "
    "hardware.",
    "Successfully programmed VRRP MAC address that previously was unable to fit in hardware.",
    Zyl::NoActionRequired);

// Logged when a MAC leaves the list because the routing status no longer asks for it, not because
// it was programmed.
const Zyl::LogHandle VRRP_UNPROGRAMMED_ADDRESS_NO_LONGER_CONFIGURED(
    "VRRP_UNPROGRAMMED_ADDRESS_NO_LONGER_CONFIGURED", error,
    "No longer need to program VRRP MAC address %s in %s that was previously unable to fit into "
    "hardware.",
    "No longer need to program VRRP MAC address that was previously unable to fit into hardware.",
    Zyl::NoActionRequired);

// Speaks of one address, which is logged when it is put on the left-out list; the configuration
// reactor has its own message for the conflict as a whole.
const Zyl::LogHandle VRRP_INCOMPATIBLE_WITH_TESK(
    "VRRP_INCOMPATIBLE_WITH_TESK", error,
    "Ignoring VRRP MAC address %s in %s because TESK is configured.",
    "VRRP and TESK cannot be configured at the same time.",
    "Remove either the VRRP or TESK configuration.");

const Zyl::LogHandle VRRP_INCOMPATIBLE_WITH_MLAG_PEER_MAC(
    "VRRP_INCOMPATIBLE_WITH_MLAG_PEER_MAC", error,
    "Ignoring VRRP MAC address %s in %s because Mlag peerMac is configured.",
    "VRRP and Mlag peerMac cannot be configured at the same time.",
    "Remove either the VRRP or Mlag peerMac configuration.");

}  // namespace Hardware::Sand
