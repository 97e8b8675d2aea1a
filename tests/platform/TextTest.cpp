/*
 * Checks the text form of values: printing, reading back, and the errors for malformed text.
 * awkwardLabel supplies a label whose contents are hard to quote. read puts the fixed opening in
 * front of the fields, so its callers write the closing brace and parenthesis themselves where the
 * text is meant to be complete.
 */
#include "platform/Garden.h"

namespace Garden {
namespace {

using Label = Bed::Label;

Label awkwardLabel() {
  // The length is given because the text holds a null character, at which a plain C string would
  // end.
  Label label(std::string("it's \\ \n\0\xff", 10), Row(3), Season::winter, Zyl::endOfTime, 7, true);
  label.noteIs(1, "}");
  label.noteIs(2, "");
  return label;
}

Label read(const std::string& fields) {
  return Zyl::valueFromStrep<Label>("Value('Garden::Bed::Label', ** {" + fields);
}

TEST(TextForm, ReadsBackWhatItPrints) {
  EXPECT_EQ(Zyl::valueToStrep(Label()),
            "Value('Garden::Bed::Label', ** {'text': '', 'row': 9, 'season': 'spring', 'depth': 0, "
            "'count': 1, 'sown': False, 'note': {}})");
  EXPECT_EQ(Zyl::valueFromStrep<Label>(Zyl::valueToStrep(awkwardLabel())), awkwardLabel());
}

TEST(TextForm, TakesFieldsInAnyOrderAndKeepsTheLowBitsOfANumber) {
  Label expected;
  expected.sownIs(true);
  expected.countIs(0xFFFFFFFF);
  // The second count replaces the first, and -1 keeps its low 32 bits, 0xFFFFFFFF. Fields left out
  // keep their defaults.
  EXPECT_EQ(read(" 'count' : 5,\n'sown':True , 'count': -1 } ) "), expected);
}

TEST(TextForm, SaysWhatIsWrong) {
  const std::pair<std::string, std::string> cases[] = {
      {"'colour': 1})", "Label has no such attribute: colour"},
      {"'row': 10})", "no such row in attribute row"},
      {"'season': 'autumn'})",
       "Season has no enumerator 'autumn' (spring, summer, winter) in attribute season"},
      {"'count': 99999999999999999999})", "expected an integer at column 41 in attribute count"},
      {"'text': '\\xZZ'})", "expected two hexadecimal digits"},
      {"'sown': 1})", "expected True or False"},
      {"'count': 1 'sown': True})", "expected ,"},
      {"}) x", "junk at column 35 deserializing Value("},
  };
  // Columns count from 0 over the whole text: the opening takes 32 characters and the quoted count
  // with its colon and space 9, so the number starts at 41.
  for (const auto& [fields, error] : cases) EXPECT_RAISES(read(fields), Zyl::RangeException, error);
}

TEST(TextForm, RefusesEveryTextCutShort) {
  const std::string whole = Zyl::valueToStrep(awkwardLabel());
  // Begins with the empty text and stops one short of the whole, which is valid.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    // On the heap and without a terminator, so that the sanitizer sees a read past the end.
    const std::vector<char> cut(whole.begin(), whole.begin() + length);
    EXPECT_THROW(Zyl::valueFromStrep<Label>({cut.data(), cut.size()}), Zyl::RangeException);
  }
  EXPECT_RAISES(read("'count': 1"), Zyl::RangeException, "premature end of value type Label");
}

TEST(Text, IsForPeople) {
  // U8 prints as a number, not a character; Season(2) has no enumerator and shows its number; the
  // double gets 12 significant digits.
  EXPECT_EQ(Zyl::format("{} {} {} {} {} {}", "bare", U8(7), Row(2), Season::summer, Season(2),
                        1000.0 / 3),
            "bare 7 2 summer Season(2) 333.333333333");
}

}  // namespace
}  // namespace Garden
