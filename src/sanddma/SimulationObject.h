#pragma once

#include <atomic>

#include "zyl/Basics.h"

namespace Hardware::Sand {

/// A counted reference to the host's Python simulation object, which arrives as a bare address.
/// Whatever touches the object gives up the activity lock meanwhile, so other agent code may run.
class SimulationObject {
 public:
  SimulationObject() = default;
  SimulationObject(const SimulationObject&) = delete;
  SimulationObject& operator=(const SimulationObject&) = delete;
  ~SimulationObject();

  /// 0 stands for no object.
  U64 address() const { return address_; }
  void addressIs(U64 address);

  /// What the object's `devUpCallback` returns; empty without an object.
  Zyl::String devUp() const;

 private:
  // Written under the interpreter lock, but also read under the activity lock.
  std::atomic<U64> address_ = 0;
};

}  // namespace Hardware::Sand
