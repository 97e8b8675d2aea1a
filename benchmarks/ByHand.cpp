/*
 * Keeps a level and a keyed table and calls the watchers, in the order they were added, once a
 * real change is stored.
 */
#include "ByHand.h"

namespace Bench {

void ProbeByHand::levelIs(U32 level) {
  if (level == level_) return;
  level_ = level;
  for (Watcher* watcher : watchers_) watcher->onLevel();
}

void ProbeByHand::entryIs(U32 key, U32 value) {
  // An existing value is left alone here, so it can still be compared with the new one.
  const auto [entry, inserted] = entries_.try_emplace(key, value);
  if (!inserted && entry->second == value) return;
  entry->second = value;
  for (Watcher* watcher : watchers_) watcher->onEntry(key);
}

void ProbeByHand::entryDel(U32 key) {
  const auto entry = entries_.find(key);
  if (entry == entries_.end()) return;
  entries_.erase(entry);
  for (Watcher* watcher : watchers_) watcher->onEntry(key);
}

}  // namespace Bench
