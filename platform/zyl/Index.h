#pragma once

#include <set>
#include <unordered_map>
#include <vector>

namespace Zyl {

/// Finds the keys of a collection by a field of their elements. The collection's `changed` handler
/// keeps it current.
template <class Field, class Key>
class Index {
 public:
  void put(const Key& key, const Field& field) {
    erase(key);
    fieldOfKey_.emplace(key, field);
    keysOfField_[field].insert(key);
  }

  void erase(const Key& key) {
    const auto entry = fieldOfKey_.extract(key);
    if (!entry) return;
    const auto keys = keysOfField_.find(entry.mapped());
    keys->second.erase(key);
    if (keys->second.empty()) keysOfField_.erase(keys);
  }

  /// In ascending order. It is a copy, so the caller may change the collection as it goes.
  std::vector<Key> keys(const Field& field) const {
    const auto keys = keysOfField_.find(field);
    if (keys == keysOfField_.end()) return {};
    return {keys->second.begin(), keys->second.end()};
  }

 private:
  std::unordered_map<Key, Field> fieldOfKey_;
  std::unordered_map<Field, std::set<Key>> keysOfField_;
};

}  // namespace Zyl
