/*
 * Keeps the counts behind the rules and the life of the excuses. `expect` counts a rule that holds
 * and returns a verdict, which an excuse may still mend before `about` throws. Between rounds
 * `endRound` drops the round's grants and the record of needed excuses, while lasting grants go
 * only when their condition fails.
 */
#include "system/Judge.h"

#include <unordered_map>

namespace Simulation {

std::string Tally::text() const {
  std::string lines = fmt::format("{:>10} changes\n", changes);
  for (const auto& [path, count] : paths) lines += fmt::format("{:>10} taken: {}\n", count, path);
  for (const auto& [rule, counts] : rules) {
    lines += fmt::format("{:>10} held: {}\n", counts.held, rule);
    for (const auto& [reason, count] : counts.excused) {
      lines += fmt::format("{:>10}     excused: {}\n", count, reason);
    }
  }
  return lines;
}

Judge::Verdict Judge::Verdict::unlessNow(const Excuse& excuse, bool applies) {
  // Once mended, a verdict ignores further excuses, so in a chain only the first that applies is
  // counted as needed.
  if (broken_ && applies) {
    broken_ = false;
    ++judge_.countsOf(rule_).excused[excuse.reason];
    judge_.needed_.insert(&excuse);
  }
  return *this;
}

Judge::Verdict Judge::expect(std::string_view rule, bool holds) {
  countsOf(rule).held += holds;
  return Verdict(*this, rule, holds);
}

// The cached pointer stays valid because a `std::map` does not move its entries when others are
// added.
Tally::Rule& Judge::countsOf(std::string_view rule) {
  Tally::Rule*& counts = counts_[rule];
  if (!counts) counts = &tally_.rules[rule];
  return *counts;
}

void Judge::review() {
  for (auto& [_, grants] : grants_) {
    std::erase_if(grants.lasting, [](const auto& entry) { return !entry.second(); });
  }
}

bool Judge::needed(const Excuse& excuse) const { return needed_.contains(&excuse); }

void Judge::endRound() {
  for (auto& [_, grants] : grants_) grants.granted.clear();
  needed_.clear();
  review();
}

/// An id's text never changes, and spelling it out is the costly part of a key.
void Judge::addText(std::string& key, Umbric::IntfId intf) {
  static std::unordered_map<Umbric::IntfId, std::string> texts;
  auto found = texts.find(intf);
  if (found == texts.end()) found = texts.emplace(intf, Zyl::text(intf)).first;
  key += found->second;
}

}  // namespace Simulation
