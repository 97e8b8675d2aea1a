#pragma once

#include <string>

namespace Host {

/// Runs a Python file in a fresh interpreter and returns its exit status. A scenario that fails
/// prints its traceback.
int runScenario(const std::string& path);

}  // namespace Host
