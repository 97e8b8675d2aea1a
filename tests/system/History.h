#pragma once

#include <map>
#include <string>

#include "system/Simulation.h"
#include "zyl/Value.h"

namespace Simulation {

/// Path to value.
using Lines = std::map<std::string, std::string>;

// Outputs.cpp
/// Every value that the object and its parts give by name, below `path`.
Lines readByName(const Zyl::Value& object, const std::string& path);

// Inputs.cpp
/// Gives the fresh rig the lived one's inputs, before any agent runs on it.
void copyInputs(const Rig& lived, Rig& fresh);

// History.cpp
/// Starts a fresh agent on the rig's present inputs, lets it settle and compares all that the two
/// agents have made, by what the ids stand for.
void checkFreshStartAgrees(const Rig& rig, Judge& judge);

}  // namespace Simulation
