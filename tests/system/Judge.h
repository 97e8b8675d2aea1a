#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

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
    granted_.insert(grantOf(excuse, subject...));
  }

  /// For as long as `lasts` holds, from now on.
  template <class... Subject>
  void grantWhile(const Excuse& excuse, std::function<bool()> lasts, const Subject&... subject) {
    lasting_.insert_or_assign(grantOf(excuse, subject...), std::move(lasts));
  }

  /// Whether the excuse is granted for the subject.
  template <class... Subject>
  bool plead(const Excuse& excuse, const Subject&... subject) {
    const Grant grant = grantOf(excuse, subject...);
    return granted_.contains(grant) || lasting_.contains(grant);
  }

  /// Lets the lasting excuses whose conditions no longer hold lapse; after every change.
  void review();

  /// Whether the present round has needed the excuse so far, for any subject.
  bool needed(const Excuse& excuse) const;
  void endRound();

 private:
  using Grant = std::pair<const Excuse*, std::string>;

  template <class... Subject>
  static Grant grantOf(const Excuse& excuse, const Subject&... subject) {
    return {&excuse, (std::string() + ... + (Zyl::text(subject) + ' '))};
  }

  Tally& tally_;
  std::set<Grant> granted_;
  std::map<Grant, std::function<bool()>> lasting_;
  std::set<const Excuse*> needed_;
};

}  // namespace Simulation
