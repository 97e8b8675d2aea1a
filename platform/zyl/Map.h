#pragma once

#include <absl/container/btree_map.h>

#include <iterator>
#include <optional>

#include "zyl/Ptr.h"

namespace Zyl {

/// The storage of every keyed attribute: ascending by key, and safe to change during a walk. A
/// B-tree keeps a large collection in few cache lines, where a lookup among thousands of ports
/// would otherwise miss the cache at every level.
template <class Key, class Element>
class RbTreeMap {
  using Entries = absl::btree_map<Key, Element>;
  using Position = typename Entries::const_iterator;

 public:
  /// Walks the entries, by itself or in a range-based `for`. It holds a copy of the current entry
  /// and the collection's owner, and after any change goes on with the next greater key.
  template <class View = Element>
  class Iterator {
   public:
    Iterator(const RbTreeMap& map, const PtrInterface* owner, Position at)
        : map_(&map), owner_(owner) {
      settle(at);
    }

    explicit operator bool() const { return entry_.has_value(); }
    const Key& key() const { return entry_->first; }
    const std::pair<Key, View>& operator*() const { return *entry_; }

    Iterator& operator++() {
      // Letting go of the last reference to an element can change the map, so it comes first.
      entry_->second = View();
      settle(changes_ == map_->changes_ ? std::next(at_) : map_->entries_.upper_bound(key()));
      return *this;
    }

    Iterator begin() { return std::move(*this); }
    std::default_sentinel_t end() const { return {}; }
    bool operator==(std::default_sentinel_t) const { return !entry_; }

   private:
    void settle(Position at) {
      at_ = at;
      changes_ = map_->changes_;
      if (at == map_->entries_.end()) {
        entry_.reset();
      } else {
        entry_.emplace(at->first, at->second);
      }
    }

    const RbTreeMap* map_;
    PtrConst<PtrInterface> owner_;
    Position at_;
    U32 changes_ = 0;
    std::optional<std::pair<Key, View>> entry_;
  };

  RbTreeMap() = default;
  RbTreeMap(const RbTreeMap& other) : entries_(other.entries_) {}
  RbTreeMap(RbTreeMap&& other) noexcept { swap(other); }
  RbTreeMap& operator=(RbTreeMap other) noexcept {
    swap(other);
    return *this;
  }

  U32 size() const { return static_cast<U32>(entries_.size()); }
  bool contains(const Key& key) const { return find(key) != entries_.end(); }
  const Entries& entries() const { return entries_; }

  Element get(const Key& key, const Element& absent = Element()) const {
    const auto entry = find(key);
    return entry == entries_.end() ? absent : entry->second;
  }

  /// Inserts or replaces; false when the key already held an equal element.
  bool put(const Key& key, const Element& element) {
    const auto [entry, inserted] = entries_.try_emplace(key, element);
    if (inserted) {
      ++changes_;
      lastHit_.reset();
      return true;
    }
    if (entry->second == element) return false;
    entry->second = element;
    return true;
  }

  std::optional<Element> take(const Key& key) {
    const auto entry = entries_.find(key);
    if (entry == entries_.end()) return std::nullopt;
    std::optional<Element> element(std::move(entry->second));
    entries_.erase(entry);
    ++changes_;
    lastHit_.reset();
    return element;
  }

  template <class View = Element>
  Iterator<View> walk(const PtrInterface* owner) const {
    return {*this, owner, entries_.begin()};
  }

  template <class View = Element>
  Iterator<View> walk(const PtrInterface* owner, const Key& firstKey) const {
    return {*this, owner, entries_.lower_bound(firstKey)};
  }

  bool operator==(const RbTreeMap& other) const { return entries_ == other.entries_; }
  auto operator<=>(const RbTreeMap& other) const { return entries_ <=> other.entries_; }

 private:
  /// A walk over one collection that consults another asks for keys in ascending order, so the
  /// answer mostly lies at the last hit or right behind it.
  Position find(const Key& key) const {
    if (lastHit_ && (*lastHit_)->first <= key) {
      if ((*lastHit_)->first == key) return *lastHit_;
      const Position next = std::next(*lastHit_);
      if (next == entries_.end() || key < next->first) return entries_.end();
      if (key == next->first) return lastHit_.emplace(next);
    }
    const Position found = entries_.find(key);
    if (found != entries_.end()) lastHit_ = found;
    return found;
  }

  void swap(RbTreeMap& other) noexcept {
    entries_.swap(other.entries_);
    for (RbTreeMap* map : {this, &other}) {
      ++map->changes_;
      map->lastHit_.reset();
    }
  }

  Entries entries_;
  mutable std::optional<Position> lastHit_;
  U32 changes_ = 0;
};

/// A collection whose order nobody relies on is ordered all the same: runs stay repeatable.
template <class Key, class Element>
using HashMap = RbTreeMap<Key, Element>;

/// A first-in first-out queue whose elements are keyed by their sequence number.
template <class Element>
class LinkQueue : public RbTreeMap<U32, Element> {
 public:
  /// The sequence numbers of the head and of the next element to come.
  U32 head = 0;
  U32 tail = 0;

  /// The oldest element's number. Numbers wrap, and elements can be deleted out of turn.
  std::optional<U32> oldest() const {
    const auto& entries = this->entries();
    if (entries.empty()) return std::nullopt;
    const auto entry = entries.lower_bound(head);
    return (entry == entries.end() ? entries.begin() : entry)->first;
  }
};

}  // namespace Zyl
