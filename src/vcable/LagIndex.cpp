#include "vcable/LagIndex.h"

namespace Hardware::Sand {

void LagIndex::update(const Zyl::String& lagDevName, const LagDevice& lag) {
  if (const auto former = lags_.extract(lagDevName)) {
    for (const auto& [member, _] : former.mapped().lagMemberDeviceIterator()) {
      memberAndLag_.erase({member, lagDevName});
    }
  }
  if (!lag) return;
  lags_.emplace(lagDevName, lag);
  for (const auto& [member, _] : lag.lagMemberDeviceIterator()) {
    memberAndLag_.emplace(member, lagDevName);
  }
}

std::optional<Zyl::String> LagIndex::lagOf(const Zyl::String& memberDevName) const {
  const auto entry = memberAndLag_.lower_bound({memberDevName, {}});
  if (entry == memberAndLag_.end() || entry->first != memberDevName) return std::nullopt;
  return entry->second;
}

}  // namespace Hardware::Sand
