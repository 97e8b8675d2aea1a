#pragma once

#include "cells/CellSm.gen.h"

// What other agents publish about a card is tested here, before the first write. A card that fails
// is refused with a trace; it never stops the agent.
namespace Hardware::Sand {

class FruConfig;

/// Returns `holds`, and traces the condition when it does not.
bool checkInput(const Zyl::String8& subject, bool holds, std::string_view condition);

/// The card's FRU description fits the id ranges of its slot.
bool hasSoundDescription(const CellSm& cell);

/// So does the description, and the chips that the card reports may enter the port map.
bool hasSoundChips(const CellSm& cell, const FruConfig& limits);

/// The chips are sound, the status bears its creation time and the card has been given its ranges.
bool canBeAdded(const CellSm& cell, const FruConfig& limits);

}  // namespace Hardware::Sand
