#include "umbric/IntfId.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <optional>
#include <unordered_map>

namespace Umbric {
namespace {

using Kind = IntfId::Kind;
using Word = std::uint64_t;

struct Stem {
  std::string_view text;
  Kind kind;
};

// In alphabetical order, so that packed and spelled-out sub-interfaces sort alike.
constexpr std::array<Stem, 5> stems{{{"Cpu", Kind::cpu},
                                     {"Ethernet", Kind::ethernet},
                                     {"PeerEthernet", Kind::peerEthernet},
                                     {"Port-Channel", Kind::portChannel},
                                     {"Vlan", Kind::vlan}}};

// A number of a packed name. It is stored plus one, so that an absent number sorts first.
struct Field {
  std::string_view separator;
  int shift;
  int bits;

  constexpr Word mask() const { return (Word{1} << bits) - 1; }
};

constexpr int stemShift = 57;
constexpr Word stemMask = 7;
constexpr std::array<Field, 4> fields{{{"", 40, 17}, {"/", 29, 11}, {"/", 18, 11}, {".", 1, 17}}};

constexpr std::string_view digits = "0123456789";

bool consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

std::string_view consumeDigits(std::string_view& text) {
  const std::string_view run = text.substr(0, text.find_first_not_of(digits));
  text.remove_prefix(run.size());
  return run;
}

bool isNumberPath(std::string_view text) {
  do {
    if (consumeDigits(text).empty()) return false;
  } while (consume(text, "/"));
  return text.empty();
}

const Stem* consumeStem(std::string_view& name) {
  for (const Stem& stem : stems) {
    if (consume(name, stem.text)) return &stem;
  }
  return nullptr;
}

Kind kindOf(std::string_view name) {
  if (name.find('.') != name.npos) return Kind::subIntf;
  const Stem* stem = consumeStem(name);
  if (!stem) return Kind::other;
  if (stem->kind == Kind::cpu) return name.empty() ? Kind::cpu : Kind::other;
  return isNumberPath(name) ? stem->kind : Kind::other;
}

// Nothing for a name that unpack() would not give back unchanged.
std::optional<Word> pack(std::string_view name) {
  const Stem* stem = consumeStem(name);
  if (!stem) return std::nullopt;
  Word word = static_cast<Word>(stem - stems.data()) << stemShift;
  for (const Field& field : fields) {
    if (name.empty() || !consume(name, field.separator)) continue;
    const std::string_view run = consumeDigits(name);
    Word number = 0;
    if (std::from_chars(run.data(), run.data() + run.size(), number).ec != std::errc() ||
        number >= field.mask() || (run.size() > 1 && run.front() == '0')) {
      return std::nullopt;
    }
    word |= (number + 1) << field.shift;
  }
  return name.empty() ? std::optional(word) : std::nullopt;
}

std::string unpack(Word word) {
  std::string name(stems[(word >> stemShift) & stemMask].text);
  for (const Field& field : fields) {
    if (const Word stored = (word >> field.shift) & field.mask()) {
      name.append(field.separator).append(std::to_string(stored - 1));
    }
  }
  return name;
}

class Spellings {
 public:
  std::uint32_t placeOf(std::string_view name) {
    if (const auto found = places_.find(name); found != places_.end()) return found->second;
    const auto place = static_cast<std::uint32_t>(names_.size());
    places_.emplace(names_.emplace_back(name), place);
    return place;
  }

  const std::string& at(std::uint32_t place) const { return names_[place]; }

 private:
  std::deque<std::string> names_;
  std::unordered_map<std::string_view, std::uint32_t> places_;
};

// Never destroyed: static objects may hold ids until the process ends.
Spellings& spellings() {
  static auto* const table = new Spellings;
  return *table;
}

std::strong_ordering compareNumbers(std::string_view a, std::string_view b) {
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  return a.size() != b.size() ? a.size() <=> b.size() : a <=> b;
}

// Text order, except that a run of digits counts as one number.
std::strong_ordering compareNaturally(std::string_view a, std::string_view b) {
  const auto startsWithDigit = [](std::string_view text) {
    return digits.find(text[0]) != text.npos;
  };
  while (!a.empty() && !b.empty()) {
    if (startsWithDigit(a) && startsWithDigit(b)) {
      const auto order = compareNumbers(consumeDigits(a), consumeDigits(b));
      if (order != 0) return order;
    } else if (a[0] != b[0]) {
      return a <=> b;
    } else {
      a.remove_prefix(1);
      b.remove_prefix(1);
    }
  }
  return a.size() <=> b.size();
}

}  // namespace

IntfId::IntfId(std::string_view name) {
  if (name.empty()) return;
  const std::optional<Word> packed = pack(name);
  word_ = static_cast<Word>(kindOf(name)) << kindShift;
  word_ |= packed ? *packed : Word{spellings().placeOf(name)} << 1 | spelledOut;
}

std::string IntfId::stringValue() const {
  if (empty()) return {};
  if (word_ & spelledOut) return spellings().at(static_cast<std::uint32_t>(word_ >> 1));
  return unpack(word_);
}

std::strong_ordering IntfId::compareNames(IntfId a, IntfId b) {
  if (a.kind() != b.kind()) return a.kind() <=> b.kind();
  const std::string first = a.stringValue();
  const std::string second = b.stringValue();
  const auto order = compareNaturally(first, second);
  return order != 0 ? order : first <=> second;
}

}  // namespace Umbric
