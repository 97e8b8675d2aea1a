/*
 * Checks log messages and their rate limit, traces, verification passes and invariants. The
 * Testing helpers catch what is reported, and the take functions hand it over for comparison. A
 * failed verification ends only its pass, while a violated invariant ends the process and
 * therefore needs a death test.
 */
#include "support/Observe.h"
#include "zyl/Invariant.h"
#include "zyl/Log.h"
#include "zyl/Trace.h"

namespace Zyl {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

TEST(Log, NeverTakesAnArgumentForAFormat) {
  const LogHandle message("ODD", LogSeverity::info, "%s and %d, 100%n %s", "", NoActionRequired);
  log(message, "%s%n", 2.5);
  // Inserted text is not scanned again, %d prints a double as it is, and a %s without an argument
  // stays in the text.
  EXPECT_THAT(Testing::takeLog(), ElementsAre("ODD: %s%n and 2.5, 100%n %s"));
}

TEST(Log, KeepsMessagesOfOneKeyApart) {
  const LogHandle message("HOT", LogSeverity::error, "%s %d", "", ContactSupport, 60.0, 1.0, 1);
  log(message, "a", 1);
  Testing::advance(59);
  log(message, "a", 2);
  log(message, "b", 3);
  Testing::advance(1);
  log(message, "a", 4);
  log(message, "b", 5);
  // The first argument is the key. At 59, a is still held back by its message at 0, but b is new;
  // at 60, a may speak again and b, logged just 1 before, may not.
  EXPECT_THAT(Testing::takeLog(), ElementsAre("HOT: a 1", "HOT: b 3", "HOT: a 4"));
}

TEST(Trace, ComposesOnlyWhatSomebodyReads) {
  const Testing::TraceCapture capture("Shared/2-3");
  const TraceHandle one("Shared");
  const TraceHandle other("Shared");
  int composed = 0;
  ZYL_TRACE(one, 1, "line {}", ++composed);
  ZYL_TRACE(one, 2, "line {}", ++composed);
  ZYL_TRACE(other, 3, "line {}", ++composed);
  ZYL_TRACE(other, 4, "line {}", ++composed);
  // Only levels 2 and 3 are captured, so only those two lines evaluate ++composed.
  EXPECT_EQ(composed, 2);
  EXPECT_THAT(capture.text(), testing::ContainsRegex("Shared 3 .*ReportingTest.cpp:.*: line 2"));

  std::ostringstream coverage;
  coverageStreamIs(&coverage);
  ZYL_TRACE(one, 9, "covered");
  // The stream is local, so it must be unhooked before the test ends.
  coverageStreamIs(nullptr);
  EXPECT_THAT(coverage.str(), HasSubstr("covered"));
  EXPECT_THAT(capture.text(), Not(HasSubstr("covered")));
}

TEST(Verification, AFailedCheckEndsTheOutermostPassAndNoMore) {
  verificationPass([] {
    verificationPass([] { ZYL_VERIFY(1 + 1 == 3); });
    ZYL_VERIFY(false, "not reached");
  });
  verificationPass([] { ZYL_VERIFY(false, "the next pass"); });
  EXPECT_THAT(Testing::takeVerificationFailures(), ElementsAre("1 + 1 == 3", "the next pass"));
}

TEST(InvariantDeathTest, StopsTheProcessWithItsPlace) {
  EXPECT_DEATH(ZYL_INVARIANT(2 < 1), "ReportingTest.cpp:[0-9]+: .*TestBody.*violated: 2 < 1");
}

}  // namespace
}  // namespace Zyl
