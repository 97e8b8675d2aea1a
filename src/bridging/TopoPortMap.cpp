// A new port map revisits every port of every topology: the largest cost in the agent.

#include <vector>

#include "bridging/Stp.h"
#include "bridging/Topology.gen.h"

namespace Hardware::Sand {
namespace {

/// The ports for which a visit writes nothing as long as they are on their system port: LAG
/// members, hardware LAGs and ports without one. That is the same in every topology, so what one
/// walk found spares the next its lookups. Each walk must go in ascending order.
class IdlePorts {
 public:
  void startWalk() {
    known_.swap(found_);
    found_.clear();
    next_ = known_.begin();
  }

  bool has(Umbric::IntfId port, U16 sysPort) {
    while (next_ != known_.end() && next_->first < port) ++next_;
    return next_ != known_.end() && *next_ == Port(port, sysPort);
  }

  void add(Umbric::IntfId port, U16 sysPort) { found_.emplace_back(port, sysPort); }

 private:
  using Port = std::pair<Umbric::IntfId, U16>;

  std::vector<Port> known_;
  std::vector<Port> found_;
  std::vector<Port>::const_iterator next_;
};

}  // namespace

void TopoSmManager::handlePortMapVersion() {
  ZYL_TRACE_ENTRY(topoTraceHandle(), 8);
  if (!initialized()) {
    ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " TopoSmManager is not ready.");
    return;
  }
  if (!sysStatus() || !sysStatus()->portMapValid()) return;
  IdlePorts idle;
  for (const auto& [name, topology] : topoSmIterator()) {
    idle.startWalk();
    for (const auto& [port, machine] : topology->topoPortSmIterator()) {
      ZYL_TRACE_ENTRY(topoTraceHandle(), 8, " updating sysPortId for {}", port);
      if (!idle.has(port, machine->sysPortId())) {
        machine->doUpdateSysPortId();
        if (isPhysical(machine->sysPortId()) && !machine->isLagMember()) continue;
      }
      idle.add(port, machine->sysPortId());
    }
  }
}

}  // namespace Hardware::Sand
