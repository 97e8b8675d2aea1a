/*
 * Declares, without defining them, the log handles through which code in this namespace names its
 * messages, so that several source files refer to one and the same object. The extern matters: a
 * const at namespace scope otherwise has internal linkage, and each source file would need a
 * handle of its own. A handle that is used needs exactly one definition in the program, and the
 * file that defines it has to see this declaration, or repeat extern, for the linker to find it.
 * Message texts and arguments do not appear here.
 */
#pragma once

#include "zyl/Log.h"

// The messages shared by the agents of this chip family. Most are emitted by the cards' own agents.
namespace Hardware::Sand {

// Where a handle is built at run time, the order against statics of other source files is not
// fixed, so a static's constructor should not log through one.
extern const Zyl::LogHandle HARDWARE_ERROR_DETECTED;
extern const Zyl::LogHandle HARDWARE_REG_ACCESS_FAILED;
extern const Zyl::LogHandle HARDWARE_CHIP_BAD_VERSION;
extern const Zyl::LogHandle HARDWARE_NOT_PRESENT;
extern const Zyl::LogHandle SAND_SWITCH_INIT_FAILED;
extern const Zyl::LogHandle SAND_INIT_FAILED;
extern const Zyl::LogHandle SAND_INIT_SUCCEEDED;
extern const Zyl::LogHandle SAND_POWER_CYCLE_AFTER_INIT_FAILURE;
extern const Zyl::LogHandle SAND_POWER_OFF_AFTER_DDR_PLL_LOCKED_FAILURE;
extern const Zyl::LogHandle ETH_MACADDRBANKFULL;
extern const Zyl::LogHandle SAND_FABRIC_NOT_PRESENT;
extern const Zyl::LogHandle SAND_INIT_TOO_LONG;
extern const Zyl::LogHandle SAND_ERROR_OCCURRED;
extern const Zyl::LogHandle SAND_QDR_ECC_ERROR;
extern const Zyl::LogHandle SAND_FABRIC_FIFO_SIZE_ERROR;
extern const Zyl::LogHandle SAND_INGRESS_RESET;
extern const Zyl::LogHandle SAND_RESET_FULL_CHIP;
extern const Zyl::LogHandle SAND_REQUEST_RESET;
extern const Zyl::LogHandle SAND_EXPECTED_INGRESS_RESET;
extern const Zyl::LogHandle SAND_ROUTING_OVERFLOW;
extern const Zyl::LogHandle SAND_ROUTING_OVERFLOW_RECOVERY_STARTED;
extern const Zyl::LogHandle SAND_ROUTING_OVERFLOW_RECOVERY_COMPLETED;
// These three are objects separate from the three above, so the caller picks the handle.
extern const Zyl::LogHandle SAND_IPV6_ROUTING_OVERFLOW;
extern const Zyl::LogHandle SAND_IPV6_ROUTING_OVERFLOW_RECOVERY_STARTED;
extern const Zyl::LogHandle SAND_IPV6_ROUTING_OVERFLOW_RECOVERY_COMPLETED;
extern const Zyl::LogHandle SAND_FABRIC_REQUEST_AUDIT;
extern const Zyl::LogHandle SAND_PETRA_NOT_QUIET;
extern const Zyl::LogHandle SAND_STUCK_SCHEDULER_SHAPER;
extern const Zyl::LogHandle SAND_RESET_EGRESS_SCHEDULER;
extern const Zyl::LogHandle SAND_STUCK_VOQ_INCONSISTENT_QUEUE;
extern const Zyl::LogHandle SAND_STUCK_VOQ_WITH_CREDITS;
extern const Zyl::LogHandle CORVANE_EXITING;
extern const Zyl::LogHandle SAND_DRAM_INIT_FAILURE;
extern const Zyl::LogHandle SAND_POWER_CYCLE_REQUIRED;
extern const Zyl::LogHandle SAND_EGRESS_INCONSISTENT;
extern const Zyl::LogHandle SAND_EGRESS_CONSISTENT;
extern const Zyl::LogHandle SAND_FE600_WITHDRAWN_FROM_FABRIC;
extern const Zyl::LogHandle SAND_FE600_RESTORED_TO_FABRIC;
extern const Zyl::LogHandle SAND_POSSIBLE_FABRIC_ERROR;
extern const Zyl::LogHandle SAND_RACL_MAX_LIMIT;
extern const Zyl::LogHandle SAND_FPGA_PARITY_ERROR;
extern const Zyl::LogHandle SAND_INTERRUPT_OCCURRED;
extern const Zyl::LogHandle SAND_POSSIBLE_STUCK_PORT;
extern const Zyl::LogHandle SAND_REBOOT_AFTER_INIT_FAILURE;
extern const Zyl::LogHandle SAND_SERDES_WITHDRAWN_FROM_FABRIC;
extern const Zyl::LogHandle SAND_SERDES_RESTORED_TO_FABRIC;
extern const Zyl::LogHandle SAND_POWER_OFF_AFTER_PERSISTENT_DMA_FAILURE;

}  // namespace Hardware::Sand
