#pragma once

#include <charconv>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "umbric/IntfId.h"
#include "zyl/Text.h"

namespace Simulation {

/// Why a rule may be broken without fault.
struct Excuse {
  std::string_view reason;
};

struct Failure {
  std::string rule;
  std::string detail;
};

/// How often each rule held, and how often each excuse was needed instead.
struct Tally {
  struct Rule {
    U64 held = 0;
    std::map<std::string_view, U64> excused;
  };

  std::string text() const;

  std::map<std::string_view, Rule> rules;
  U64 changes = 0;
  /// How often each path that our own host never takes was taken.
  std::map<std::string_view, U64> paths;
};

/// Applies the rules, as in
///     judge.expect("a member holds an id", held).unless(overflow, lag, port).about("{}", port);
/// An excuse is granted for one subject, from a condition that holds at the time: for the round,
/// or for as long as a condition that is looked at after every change holds. Needing an excuse
/// never renews it.
class Judge {
 public:
  class [[nodiscard]] Verdict {
   public:
    Verdict(Judge& judge, std::string_view rule, bool holds)
        : judge_(judge), rule_(rule), broken_(!holds) {}

    /// An excuse that was granted earlier.
    template <class... Subject>
    Verdict unless(const Excuse& excuse, const Subject&... subject) {
      return unlessNow(excuse, broken_ && judge_.plead(excuse, subject...));
    }

    /// An excuse that rests on the present inputs.
    Verdict unlessNow(const Excuse& excuse, bool applies);

    /// Throws the `Failure`, if it is one.
    template <class... Arguments>
    void about(fmt::format_string<Zyl::TextOf<Arguments>...> detail,
               const Arguments&... arguments) {
      if (broken_) throw Failure{std::string(rule_), Zyl::format(detail, arguments...)};
    }

   private:
    Judge& judge_;
    std::string_view rule_;
    bool broken_;
  };

  explicit Judge(Tally& tally) : tally_(tally) {}

  Verdict expect(std::string_view rule, bool holds);

  /// For the present round.
  template <class... Subject>
  void grant(const Excuse& excuse, const Subject&... subject) {
    grants_[&excuse].granted.insert(keyOf(subject...));
  }

  /// For as long as `lasts` holds, from now on.
  template <class... Subject>
  void grantWhile(const Excuse& excuse, std::function<bool()> lasts, const Subject&... subject) {
    grants_[&excuse].lasting.insert_or_assign(keyOf(subject...), std::move(lasts));
  }

  /// Whether the excuse is granted for the subject.
  template <class... Subject>
  bool plead(const Excuse& excuse, const Subject&... subject) {
    const Grants* grants = grantsOf(excuse);
    return grants && grants->has(keyOf(subject...));
  }

  /// Whether the excuse is granted for the subject that ends in any of `lasts`.
  template <class Lasts, class... Subject>
  bool pleadAny(const Excuse& excuse, const Lasts& lasts, const Subject&... subject) {
    const Grants* grants = grantsOf(excuse);
    if (!grants) return false;
    // Few grants share the leading subjects, so those are matched against the lasts.
    return grants->anyAfter(keyOf(subject...), [&](std::string_view rest) {
      for (const auto& last : lasts) {
        last_.clear();
        addText(last_, last);
        last_ += ' ';
        if (rest == last_) return true;
      }
      return false;
    });
  }

  /// Lets the lasting excuses whose conditions no longer hold lapse; after every change.
  void review();

  /// Whether the present round has needed the excuse so far, for any subject.
  bool needed(const Excuse& excuse) const;
  void endRound();

 private:
  /// An excuse's grants, by the texts of their subjects, each followed by a blank.
  struct Grants {
    bool has(const std::string& key) const {
      return granted.contains(key) || lasting.contains(key);
    }

    /// Whether `matches` holds for what follows `leading` in any key that begins with it.
    template <class Matches>
    bool anyAfter(std::string_view leading, const Matches& matches) const {
      return anyAfter(granted, leading, matches) || anyAfter(lasting, leading, matches);
    }

    template <class Keys, class Matches>
    static bool anyAfter(const Keys& keys, std::string_view leading, const Matches& matches) {
      for (auto at = keys.lower_bound(leading); at != keys.end(); ++at) {
        const std::string_view key = textOf(*at);
        if (!key.starts_with(leading)) return false;
        if (matches(key.substr(leading.size()))) return true;
      }
      return false;
    }

    static std::string_view textOf(const std::string& key) { return key; }
    template <class Entry>
    static std::string_view textOf(const Entry& entry) {
      return entry.first;
    }

    std::set<std::string, std::less<>> granted;
    std::map<std::string, std::function<bool()>, std::less<>> lasting;
  };

  /// None while the excuse holds no grant.
  const Grants* grantsOf(const Excuse& excuse) const {
    const auto found = grants_.find(&excuse);
    if (found == grants_.end()) return nullptr;
    const Grants& grants = found->second;
    return grants.granted.empty() && grants.lasting.empty() ? nullptr : &grants;
  }

  /// Subjects whose texts are the same are one subject, whatever their types. The key is built in
  /// place, as the judge asks for many in a round.
  template <class... Subject>
  const std::string& keyOf(const Subject&... subject) {
    key_.clear();
    ((addText(key_, subject), key_ += ' '), ...);
    return key_;
  }

  static void addText(std::string& key, Umbric::IntfId intf);

  template <class Subject>
  static void addText(std::string& key, const Subject& subject) {
    if constexpr (std::is_convertible_v<Subject, std::string_view>) {
      key += std::string_view(subject);
    } else if constexpr (std::is_integral_v<Subject> && !std::is_same_v<Subject, bool> &&
                         !std::is_same_v<Subject, char>) {
      char digits[24];
      key.append(digits, std::to_chars(digits, digits + sizeof digits, subject).ptr);
    } else {
      key += Zyl::text(subject);
    }
  }

  /// A rule's text stays where it is for as long as the tally counts it, so its place names it.
  struct ByPlace {
    size_t operator()(std::string_view text) const {
      return std::hash<const char*>()(text.data()) ^ text.size();
    }
    bool operator()(std::string_view a, std::string_view b) const {
      return a.data() == b.data() && a.size() == b.size();
    }
  };

  Tally::Rule& countsOf(std::string_view rule);

  Tally& tally_;
  std::unordered_map<std::string_view, Tally::Rule*, ByPlace, ByPlace> counts_;
  std::unordered_map<const Excuse*, Grants> grants_;
  std::string key_;
  std::string last_;
  std::set<const Excuse*> needed_;
};

}  // namespace Simulation
