#pragma once

#include <functional>

#include "zyl/Ptr.h"

namespace Simulation {

/// Sends changes as one whole-collection notice, as a host that gathers its writes would: the
/// watcher hears nothing of the changes themselves, and then the collection is told as a whole.
class Notice {
 public:
  Notice() = default;
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;
  ~Notice() { resume(); }

  /// The watcher may go during the changes, with its machine.
  template <class Machine, class Reactor>
  void holdOff(const Zyl::Ptr<Machine>& machine, Reactor& (Machine::*reactorOf)()) {
    if (!machine) return;
    Reactor& reactor = (machine.get()->*reactorOf)();
    const bool active = reactor.isRegisteredNotifiee();
    reactor.hasNotificationActiveIs(false);
    resume_ = [link = Zyl::Link<Machine>(machine), reactorOf, active] {
      if (const auto held = link.lock()) (held.get()->*reactorOf)().hasNotificationActiveIs(active);
    };
  }

  /// Lets the watcher hear again, then tells the collection.
  void send(const std::function<void()>& notifyAll) {
    resume();
    notifyAll();
  }

 private:
  void resume() {
    if (resume_) std::exchange(resume_, nullptr)();
  }

  std::function<void()> resume_;
};

}  // namespace Simulation
