#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

using U8 = std::uint8_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using U64 = std::uint64_t;
using S32 = std::int32_t;
using S64 = std::int64_t;

namespace Zyl {

using String = std::string;
using String8 = std::string;
using Name = std::string;

/// Identifies an attribute within its type. Ids below `firstAttributeId` are the framework's.
using AttributeId = U16;
inline constexpr AttributeId firstAttributeId = 258;

/// The time of what never happens.
inline constexpr double endOfTime = std::numeric_limits<double>::infinity();

}  // namespace Zyl
