#pragma once

#include <map>
#include <vector>

#include "zyl/Basics.h"

namespace Bench {

/// `Probe` as one would write it without a platform, and like it in a source file of its own.
class ProbeByHand {
 public:
  struct Watcher {
    virtual ~Watcher() = default;
    virtual void onLevel() = 0;
    virtual void onEntry(U32 key) = 0;
  };

  void watcherIs(Watcher& watcher) { watchers_.push_back(&watcher); }
  void levelIs(U32 level);
  void entryIs(U32 key, U32 value);
  void entryDel(U32 key);

 private:
  std::vector<Watcher*> watchers_;
  U32 level_ = 0;
  std::map<U32, U32> entries_;
};

}  // namespace Bench
