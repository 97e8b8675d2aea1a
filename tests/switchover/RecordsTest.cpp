/*
 * Runs both switchover machines with tracing to a file, then checks the form and wording of the
 * records read back. The file is opened before the agent starts, so that the records of its
 * initial pass are included, and closed before it is read.
 */
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "chassis/Card.gen.h"
#include "halcyr/Halcyr.h"
#include "switchover/SwitchoverTest.h"

namespace Hardware::Sand {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

using SwitchoverRecordsTest = Testing::SwitchoverTest;

/// The ring is read without the sources at hand, so each record names its unit and function.
TEST_F(SwitchoverRecordsTest, EachRecordNamesTheUnitAndTheFunction) {
  const auto card = chassis->insertLinecard(3, 1, 1);
  // The process id keeps test runs in parallel from sharing a file.
  const auto path = std::filesystem::path(testing::TempDir()) / Zyl::format("sso{}", getpid());
  Halcyr::openTraceFile(path);
  chassis->startAgent();
  begin("HwSyncWaitNormal");
  begin("DmaReady");
  // Completes the normal stage, so that evaluateNormalStage() leaves its record; the slow stage
  // begun next then completes as well.
  card->status()->hwSsoShadowSyncCompleteIs(true);
  begin("HwSyncWaitForSlowCards");
  Halcyr::closeTraceFile();
  const std::string ring = Halcyr::readTraceFile(path);
  std::filesystem::remove(path);

  int records = 0;
  std::istringstream lines(ring);
  for (std::string line; std::getline(lines, line);) {
    // The leading space makes the whole file name match and not just its ending.
    const bool ours = line.find(" DmaReady.cpp:") != std::string::npos ||
                      line.find(" HwSync.cpp:") != std::string::npos;
    if (!ours) continue;
    ++records;
    EXPECT_THAT(line, ContainsRegex("^[0-9.]+ [A-Za-z]+\\.cpp:[0-9]+ (took [0-9.]+ us: )?"
                                    "CorvaneSso void Hardware::Sand::CorvaneSwitchover"
                                    "[A-Za-z]+Sm::[A-Za-z:]+\\("));
    EXPECT_THAT(line, Not(ContainsRegex("\\) void Hardware::Sand::"))) << "named twice";
  }
  // Without a minimum, the loop above would pass even if no record matched.
  EXPECT_GT(records, 10);
  // The one linecard was inserted with a single fap, hence one device to expect.
  const std::string pass = "CorvaneSso void Hardware::Sand::CorvaneSwitchoverDmaReadySm::";
  EXPECT_THAT(ring, HasSubstr(pass + "handleSwitchoverStage() expecting 1 devs:\n"));
  EXPECT_THAT(ring, HasSubstr(pass + "handleSwitchoverStage() Processing DmaReady switchover"));
  EXPECT_THAT(ring, ContainsRegex("CorvaneSso void Hardware::Sand::CorvaneSwitchoverHwSyncSm::"
                                  "handleInitialStatusDir\\([^)]*\\) fapStatusDir\n"));
  const std::string sync = "CorvaneSso void Hardware::Sand::CorvaneSwitchoverHwSyncSm::";
  EXPECT_THAT(ring,
              HasSubstr(sync + "evaluateNormalStage() HwSyncWaitNormal stage is complete.\n"));
  EXPECT_THAT(ring,
              HasSubstr(sync + "evaluateSlowStage() HwSyncWaitForSlowCards stage is complete.\n"));
}

}  // namespace
}  // namespace Hardware::Sand
