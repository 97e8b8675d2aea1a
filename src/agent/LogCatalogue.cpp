/*
 * Defines the log messages of the agent, one constant object per message. Each gives its name,
 * severity, format, explanation and recommended action, and two add a number at the end. The
 * arguments of a log call must match the format's slots in number, order and kind: %s for text, %d
 * for an integer. A const object at namespace scope is local to its source file unless an extern
 * declaration comes first, so the include must stay above the definitions.
 */
#include "agent/LogCatalogue.h"

namespace Hardware::Sand {

using enum Zyl::LogSeverity;

// The first text says what kind of thing was found and the second, in quotes, which one: "parity
// error" and "A" read "Software has detected parity error 'A'."
const Zyl::LogHandle HARDWARE_ERROR_DETECTED("HARDWARE_ERROR_DETECTED", error,
                                             "Software has detected %s '%s'.",
                                             "Software has detected a problem.",
                                             Zyl::CallSupportIfPersists);

// Both slots are texts, so swapped arguments would show up only as a misleading line.
const Zyl::LogHandle HARDWARE_REG_ACCESS_FAILED(
    "HARDWARE_REG_ACCESS_FAILED", error, "Cannot read %s (%s) registers.",
    "Failed to read a chip's registers. This means either the chip is faulty, or PciE access has "
    "failed.",
    "Reset the linecard");

// The number is the version that was read, not the one that was wanted. The explanation puts it
// down to a failed read rather than to a different chip.
const Zyl::LogHandle HARDWARE_CHIP_BAD_VERSION(
    "HARDWARE_CHIP_BAD_VERSION", error, "Cannot access %s (%s). Unexpected version: %d",
    "The version of this chip is not what was expected. This probably means the read of the "
    "version register failed, and we cannot access the chip's registers.",
    "Remove and insert the card");

// For hardware that has worked before. A removed card is among the causes, so the message alone
// does not prove a defect.
const Zyl::LogHandle HARDWARE_NOT_PRESENT(
    "HARDWARE_NOT_PRESENT", error, "Previously accessible hardware %s is no longer accessible.",
    "Hardware which was previously accessible is no longer. Possibly the linecard was removed, or "
    "there is a PciE problem.",
    "Remove and insert the card");

// Reports a single switch, named by two texts. SAND_INIT_FAILED speaks for the switch asics of a
// card together.
const Zyl::LogHandle SAND_SWITCH_INIT_FAILED(
    "SAND_SWITCH_INIT_FAILED", error, "%s (%s) initialization failed.",
    "The initialization sequence of this switch asic failed. This could be an intermittent "
    "problem, and it will work next time. If it persists, it could be bad hardware.",
    Zyl::CallSupportIfPersists);

// The slot stands before "switch asics" and takes text, so a count would have to be turned into
// text first.
const Zyl::LogHandle SAND_INIT_FAILED(
    "SAND_INIT_FAILED", error, "Initialization of %s switch asics failed.",
    "The initialization of the switch asics on this card failed. This could be an intermittent "
    "problem, and it will work next time, or it could be bad hardware.",
    Zyl::CallSupportIfPersists);

// The good outcome to SAND_INIT_FAILED. Both have the same single slot, so one argument serves
// either message.
const Zyl::LogHandle SAND_INIT_SUCCEEDED(
    "SAND_INIT_SUCCEEDED", info, "Initialization of %s switch asics succeeded.",
    "The switch asics have been successfully initialized, and are operating normally.",
    Zyl::NoActionRequired);

// Reports the reaction, not the failure: a card is power cycled after several failed
// initializations in a row. The slot names the card.
const Zyl::LogHandle SAND_POWER_CYCLE_AFTER_INIT_FAILURE(
    "SAND_POWER_CYCLE_AFTER_INIT_FAILURE", error,
    "%s is being power cycled due to consecutive initialization failures",
    "The initialization of switch asics failed and the card is being power cycled to recover from "
    "the failure.",
    Zyl::CallSupportIfPersists);

// Here the card goes off instead of through a cycle. The explanation narrows the cause to the DDR
// part of the initialization.
const Zyl::LogHandle SAND_POWER_OFF_AFTER_DDR_PLL_LOCKED_FAILURE(
    "SAND_POWER_OFF_AFTER_DDR_PLL_LOCKED_FAILURE", error,
    "%s is being powered off due to consecutive initialization failures.",
    "The initialization of switch ASICs (DDR) failed and the card is beingpowered off.",
    Zyl::CallSupportIfPersists);

// Takes two texts and a number: the table's owner, the MAC address already formatted, and the
// VLAN. An address that does not fit is flooded, not dropped, which goes with a warning. The
// number after the action is positional and must stay last.
const Zyl::LogHandle ETH_MACADDRBANKFULL(
    "ETH_MACADDRBANKFULL", warning,
    "Unable to program %s host table entry for MAC address %s in VLAN %d due to hardware resource "
    "exhaustion",
    "The specified MAC address could not be programmed into the switching ASIC due to hash "
    "collisions in a bucket. Packets destined to the address will be flooded.",
    "Reduce the number of host table entries that need to be programmed into the switching ASIC. "
    "One or more of the following steps might be helpful: 1. Reduce the number of static mac "
    "entries. 2. Clear dynamic mac table entries. 3. Introduce additional layer 3 boundaries to "
    "reduce the number of MAC addresses. Please contact your technical support representative if "
    "you need additional assistance.",
    60.0);

// Stands for the loss of the whole fabric, so traffic stops. For a single fabric chip, where only
// redundancy suffers, there is SAND_FE600_WITHDRAWN_FROM_FABRIC.
const Zyl::LogHandle SAND_FABRIC_NOT_PRESENT(
    "SAND_FABRIC_NOT_PRESENT", error,
    "%s can no longer access the switching fabric, stopping all traffic.",
    "The chassis's fabriccards have been removed, or are not working. The chassis must have "
    "working fabriccards for traffic to forward.",
    "Reinsert the fabriccards.");

// First comes who waited, then what for. The text announces an exit, so it has to be logged before
// the process ends.
const Zyl::LogHandle SAND_INIT_TOO_LONG(
    "SAND_INIT_TOO_LONG", error, "%s has waited too long for %s during initialization. Exiting.",
    "The card has taken longer than expected to initialize. Exiting and retrying",
    Zyl::CallSupportIfPersists);

// A general event with counts: "%s '%s'" names it, then come New and Total. Both are integers, so
// swapping them gives a plausible but wrong line such as New=10, Total=3.
const Zyl::LogHandle SAND_ERROR_OCCURRED("SAND_ERROR_OCCURRED", error,
                                         "%s '%s' occurred. New=%d, Total=%d",
                                         "An unusual event has been detected.",
                                         Zyl::CallSupportIfPersists);

// Ends in the same two counts as SAND_ERROR_OCCURRED but takes a single text before them, since
// the kind of error is part of the format.
const Zyl::LogHandle SAND_QDR_ECC_ERROR(
    "SAND_QDR_ECC_ERROR", error,
    "Ecc errors occurred in %s packet descriptor memory. New=%d, Total=%d",
    "Ecc errors occurred in qdr packet descriptor memory of a switch chip. If the problem "
    "continues to happen, please contact support.",
    Zyl::CallSupportIfPersists);

// Three texts and then two numbers: the device, the serdes, the FIFO, the size found and the
// largest one allowed. A size of 70 against a limit of 64 ends in "size=70, max allowed size=64."
const Zyl::LogHandle SAND_FABRIC_FIFO_SIZE_ERROR(
    "SAND_FABRIC_FIFO_SIZE_ERROR", error,
    "%s, serdes %s, %s FIFO size out of range, size=%d, max allowed size=%d.",
    "An unusual event has been detected.", Zyl::CallSupportIfPersists);

// For a reset that was not planned. When a configuration change calls for it,
// SAND_EXPECTED_INGRESS_RESET takes its place at a lower severity.
const Zyl::LogHandle SAND_INGRESS_RESET(
    "SAND_INGRESS_RESET", warning, "Reset ingress blocks of switch chip %s.",
    "Software re-initialized the ingress blocks of the chip, causing 50ms of traffic loss.",
    Zyl::NoActionRequired);

// Wider than SAND_INGRESS_RESET: every internal block restarts and some traffic is lost, but the
// links stay up.
const Zyl::LogHandle SAND_RESET_FULL_CHIP(
    "SAND_RESET_FULL_CHIP", warning, "Reset all internal blocks of switch chip %s.",
    "Software re-initialized all internal blocks of the switch chip. This reset causes some "
    "traffic loss, but does not flap the links.",
    Zyl::NoActionRequired);

// Records that a reset was asked for on the command line, not that it has taken place.
const Zyl::LogHandle SAND_REQUEST_RESET("SAND_REQUEST_RESET", warning, "Request reset of %s.",
                                        "Specified reset was requested by CLI command.",
                                        Zyl::NoActionRequired);

// The same event as SAND_INGRESS_RESET with the same slot, but as information, since the
// operator's own change caused it.
const Zyl::LogHandle SAND_EXPECTED_INGRESS_RESET(
    "SAND_EXPECTED_INGRESS_RESET", info,
    "Reset ingress blocks of switch chip %s. This is expected as part of config change.",
    "Software reinitialized the ingress blocks of the chip to apply some configuration. This "
    "causes up to 50ms of traffic loss.",
    Zyl::NoActionRequired);

// The device comes first, then the resource that ran out. The effect reaches beyond the routes
// that did not fit: all routed traffic is dropped. The two recovery messages below continue the
// sequence.
const Zyl::LogHandle SAND_ROUTING_OVERFLOW(
    "SAND_ROUTING_OVERFLOW", error,
    "%s is unable to fit all the routes in hardware due to lack of %s. All routed traffic will be "
    "dropped.",
    "All routed traffic will be dropped due to lack of hardware resources.",
    "Reconfigure your network.");

// The middle step: routes are being added again, and the overflow may still return, hence the
// advice to reconfigure.
const Zyl::LogHandle SAND_ROUTING_OVERFLOW_RECOVERY_STARTED(
    "SAND_ROUTING_OVERFLOW_RECOVERY_STARTED", error,
    "%s is starting to recover from routing overflow.", "All routes are being re-added.",
    "Reconfigure your network if routing overflow persists.");

// Ends the sequence. It has the severity of the two messages before it, so a filter that shows the
// overflow also shows its end.
const Zyl::LogHandle SAND_ROUTING_OVERFLOW_RECOVERY_COMPLETED(
    "SAND_ROUTING_OVERFLOW_RECOVERY_COMPLETED", error, "%s recovered from routing overflow.",
    "All routes have been re-added.", Zyl::NoActionRequired);

// The IPv6 sequence repeats the three messages above with the same slots, but limits the loss to
// IPv6 traffic. A change to one set usually belongs in the other as well.
const Zyl::LogHandle SAND_IPV6_ROUTING_OVERFLOW(
    "SAND_IPV6_ROUTING_OVERFLOW", error,
    "%s is unable to fit all the ipv6 routes in hardware due to lack of %s. All ipv6 routed "
    "traffic will be dropped.",
    "All ipv6 routed traffic will be dropped due to lack of hardware resources.",
    "Reconfigure your network.");

// Keeps "ipv6" in the text, which is what tells it from the general recovery when both run at
// once.
const Zyl::LogHandle SAND_IPV6_ROUTING_OVERFLOW_RECOVERY_STARTED(
    "SAND_IPV6_ROUTING_OVERFLOW_RECOVERY_STARTED", error,
    "%s is starting to recover from ipv6 routing overflow.", "All ipv6 routes are being re-added.",
    "Reconfigure your network if ipv6 routing overflow persists.");

// Speaks for IPv6 routes alone and says nothing about the general overflow.
const Zyl::LogHandle SAND_IPV6_ROUTING_OVERFLOW_RECOVERY_COMPLETED(
    "SAND_IPV6_ROUTING_OVERFLOW_RECOVERY_COMPLETED", error,
    "%s recovered from ipv6 routing overflow.", "All ipv6 routes have been re-added.",
    Zyl::NoActionRequired);

// The format has no slots, so the call passes no arguments. It notes the request and not the
// result of the audit.
const Zyl::LogHandle SAND_FABRIC_REQUEST_AUDIT("SAND_FABRIC_REQUEST_AUDIT", info,
                                               "Request audit of switch fabric.",
                                               "Switch fabric audit was requested by CLI command.",
                                               Zyl::NoActionRequired);

// The one message at debug severity. The value found comes before the one expected: 5 and 0 read
// "are 5, but should be 0".
const Zyl::LogHandle SAND_PETRA_NOT_QUIET(
    "SAND_PETRA_NOT_QUIET", debug, "%s '%s' are %d, but should be %d",
    "Traffic activity has been detected while verifying Petra quiescence", Zyl::NoActionRequired);

// States a suspicion. Its slots are the chip, the flow number and two texts for "from" and "to".
// The reset that follows a confirmed case has its own message, next.
const Zyl::LogHandle SAND_STUCK_SCHEDULER_SHAPER(
    "SAND_STUCK_SCHEDULER_SHAPER", warning,
    "Detected stuck scheduler shaper on %s for flow %d from %s to %s.",
    "Software detected a possibly stuck scheduler shaper. If confirmed, software resets the egress "
    "scheduler of this switch chip, to correct the condition.",
    Zyl::CallSupportIfPersists);

// Tells that the correction was made, and names only the chip.
const Zyl::LogHandle SAND_RESET_EGRESS_SCHEDULER(
    "SAND_RESET_EGRESS_SCHEDULER", warning, "Reset egress scheduler of switch chip %s.",
    "Software has reset the egress scheduler of the switch chip.", Zyl::NoActionRequired);

// Six slots: the queue number, the switch as text, then fap, port, traffic class and bytes as
// numbers. The "B" is part of the format, so 1500 prints as 1500B. Here the cause is known:
// inconsistent table entries.
const Zyl::LogHandle SAND_STUCK_VOQ_INCONSISTENT_QUEUE(
    "SAND_STUCK_VOQ_INCONSISTENT_QUEUE", error,
    "Software has detected that voq %d of switch %s pointing to fap %d port %d with traffic class "
    "%d has %dB of packets with no dequeues. Found a queue table with inconsistent entries.",
    " No description needed", Zyl::NoActionRequired);

// Starts with the same six slots as the message above, then adds the period in ms, the credit
// balance and the credits that arrived. Credits did come in, yet nothing was dequeued, and the
// balance helps to tell why.
const Zyl::LogHandle SAND_STUCK_VOQ_WITH_CREDITS(
    "SAND_STUCK_VOQ_WITH_CREDITS", warning,
    "Software has detected that voq %d of switch %s pointing to fap %d port %d with traffic class "
    "%d has %dB of packets with no dequeues in the last %d ms. It's credit balance is %d and %d "
    "credits have arrived in the same  amount of time.",
    " No description needed", Zyl::NoActionRequired);

// The slot names what the agent serves. As the text speaks of an exit still to come, it belongs
// before the shutdown.
const Zyl::LogHandle CORVANE_EXITING("CORVANE_EXITING", warning,
                                     "Agent for %s is exiting and will restart.",
                                     "Corvane is exiting and will restart.",
                                     Zyl::CallSupportIfPersists);

// The number of the DRAM comes before the name of its chip, the reverse of most messages here. The
// failure was found by writing a pattern and reading it back.
const Zyl::LogHandle SAND_DRAM_INIT_FAILURE(
    "SAND_DRAM_INIT_FAILURE", error,
    "DRAM %d of %s failed initialization. It did not read back what was written to it.",
    "After initializing a Petra's DRAMs, software verifies that it can write and read back from "
    "them. If the value read back is not what was written to the DRAM, software exits and retries "
    "the initialization. This is normally a transient condition, and the next initialization "
    "succeeds.",
    Zyl::CallSupportIfPersists);

// For the case where software cannot cycle the power itself and a person has to reload the system.
// It names no device and takes no arguments.
const Zyl::LogHandle SAND_POWER_CYCLE_REQUIRED(
    "SAND_POWER_CYCLE_REQUIRED", error,
    "Software detected an error condition which requires a power cycle to recover. Please reload "
    "the system at the soonest convenient time.",
    "Software detected that a power cycle is required, but is unable to power cycle the hardware. "
    "Please reload the system to power cycle it, and recover from the error.",
    Zyl::CallSupportIfPersists);

// The counters claim more buffers or descriptors than exist, so they cannot be right. The stuck
// queues are a possible result and are not confirmed by this message.
const Zyl::LogHandle SAND_EGRESS_INCONSISTENT(
    "SAND_EGRESS_INCONSISTENT", error,
    "Egress buffer counters on %s are inconsistent with the number of available buffers and/or "
    "descriptors. The egress queues may be stuck, causing traffic sent to this device to be "
    "dropped.",
    "Egress counters are showing more buffers or descriptors than actually exist.",
    Zyl::CallSupportIfPersists);

// Withdraws the message above for the same device. It shares its severity, so whoever saw the
// alarm also sees the all-clear.
const Zyl::LogHandle SAND_EGRESS_CONSISTENT(
    "SAND_EGRESS_CONSISTENT", error,
    "Egress buffer counters on %s have returned to normal, and the egress queues are operating "
    "normally.",
    "Egress counters have returned to normal. The chip is operating normally.",
    Zyl::NoActionRequired);

// A warning, because the remaining fabric chips still carry traffic. The errors have already
// persisted by now, so the action is to contact support without waiting for a repeat.
const Zyl::LogHandle SAND_FE600_WITHDRAWN_FROM_FABRIC(
    "SAND_FE600_WITHDRAWN_FROM_FABRIC", warning,
    "%s withdrawn from the switch fabric, causing some loss in redundancy.",
    "A fabric chip has been taken offline due to persistent fabric errors. The fabric card may "
    "need to be replaced.",
    Zyl::ContactSupport);

// The counterpart of the message above, with the same slot, so the two can be matched by the
// chip's name.
const Zyl::LogHandle SAND_FE600_RESTORED_TO_FABRIC("SAND_FE600_RESTORED_TO_FABRIC", warning,
                                                   "%s restored to the switch fabric.",
                                                   "Switch fabric redundancy has been restored.",
                                                   Zyl::NoActionRequired);

// Belongs after a reset of the fabric that did not help, as both texts say. It takes no arguments
// and points to a command for the details.
const Zyl::LogHandle SAND_POSSIBLE_FABRIC_ERROR(
    "SAND_POSSIBLE_FABRIC_ERROR", warning,
    "Detected possible fabric error, which was not resolved by resetting the switch fabric. See "
    "'show platform sand health' for more details.",
    "Errors occurred which were not resolved by resetting the fabric. This may be a symptom of a "
    "possible problem with a fabric card.",
    Zyl::CallSupportIfPersists);

// The first text tells where the entries did not fit and the second what they were for. The
// entries beyond the limit fail.
const Zyl::LogHandle SAND_RACL_MAX_LIMIT(
    "SAND_RACL_MAX_LIMIT", error, "Additional RACL entries could not be programmed on %s for %s",
    "RACLs on excess VLANs and VRRPs will fail", Zyl::NoActionRequired);

// The single slot names the device. Unlike SAND_QDR_ECC_ERROR, it carries no counts.
const Zyl::LogHandle SAND_FPGA_PARITY_ERROR("SAND_FPGA_PARITY_ERROR", error,
                                            "Pandrel memory parity errors occurred in %s",
                                            "Pandrel memory parity errors have been detected.",
                                            Zyl::CallSupportIfPersists);

// The third text follows a full stop, so it should read as a sentence of its own. Like
// ETH_MACADDRBANKFULL, this handle passes a number after the action, and that number must stay
// last.
const Zyl::LogHandle SAND_INTERRUPT_OCCURRED("SAND_INTERRUPT_OCCURRED", error,
                                             "Interrupt %s on %s. %s",
                                             "Parity/Ecc errors have been detected in hardware. "
                                             "Most of these errors will be corrected by software",
                                             Zyl::CallSupportIfPersists, 7200.0);

// Concerns a disabled port, whose queues should have drained. After the port's name come three
// integers in the order UC, MC and chip, so 0, 4 and 1 end in "UC: 0 MC: 4 chip: 1".
const Zyl::LogHandle SAND_POSSIBLE_STUCK_PORT(
    "SAND_POSSIBLE_STUCK_PORT", error,
    "%s may be stuck. Tx queues should be empty, but descriptors detected UC: %d MC: %d chip: %d",
    "There are packet descriptors in a disabled port's tx queues. This can be a symptom of a stuck "
    "egress port. If you enable the port, and no packets transmit out, the port is unusable until "
    "the forwarding agent restarts.",
    Zyl::CallSupportIfPersists);

// Affects the whole switch, not one card. The explanation promises that a second failure causes no
// further automatic reboot, so the code that logs this must keep to one attempt.
const Zyl::LogHandle SAND_REBOOT_AFTER_INIT_FAILURE(
    "SAND_REBOOT_AFTER_INIT_FAILURE", error,
    "Initialization of %s switch ASICs failed. Automatically rebooting switch to attempt recovery",
    "The initialization of switch ASICs failed, and the switch is being rebooted to recover from "
    "the failure. If initialization fails a second time, no automatic reboot will occur.",
    Zyl::CallSupportIfPersists);

// The smallest unit of the fabric messages: one serdes goes offline, where
// SAND_FE600_WITHDRAWN_FROM_FABRIC takes out a chip.
const Zyl::LogHandle SAND_SERDES_WITHDRAWN_FROM_FABRIC(
    "SAND_SERDES_WITHDRAWN_FROM_FABRIC", warning, "Serdes %s withdrawn from the switch fabric.",
    "A fabric serdes has been taken offline due to persistent serdes errors.",
    Zyl::CallSupportIfPersists);

// Marks the return of a serdes reported by the message above, named in the same way.
const Zyl::LogHandle SAND_SERDES_RESTORED_TO_FABRIC("SAND_SERDES_RESTORED_TO_FABRIC", warning,
                                                    "Serdes %s restored to the switch fabric.",
                                                    "A fabric serdes has been brought back online.",
                                                    Zyl::NoActionRequired);

// All three slots are integers: linecard, failures, hours. So 4, 3 and 24 read "Linecard 4 because
// of 3 DMA health check failures within 24 hours", and a wrong order would still look valid.
const Zyl::LogHandle SAND_POWER_OFF_AFTER_PERSISTENT_DMA_FAILURE(
    "SAND_POWER_OFF_AFTER_PERSISTENT_DMA_FAILURE", warning,
    "Powering off Linecard %d because of %d DMA health check failures within %d hours",
    "The linecard was powered off due to persistent DMA failures on the linecard.",
    Zyl::CallSupportIfPersists);

}  // namespace Hardware::Sand
