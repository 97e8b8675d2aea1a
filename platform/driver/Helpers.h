#pragma once

#include "driver/Copp.gen.h"
#include "driver/Helpers.gen.h"

// The helpers that answer through a reference, and so cannot be called by name like the others.
namespace Hardware::Sand {

/// Both lookups answer false, and leave `config` alone, when there is no such class.
bool doGetSpecialSysPortParameters(SystemPhyPortId port, CoppStaticConfig& config, ChipName chip);
bool doGetGenericClassParameters(SystemPhyPortId port, U32 index, CoppStaticConfig& config,
                                 ChipName chip);

}  // namespace Hardware::Sand
