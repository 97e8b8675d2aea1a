/*
 * Runs the tests with options for the seeded ones, and has a listener reset the platform before
 * each test and fail it for leftovers in the journal.
 */
#include <gmock/gmock.h>

#include <CLI/CLI.hpp>
#include <cstdlib>

#include "support/Effort.h"
#include "support/Observe.h"
#include "zyl/Activity.h"
#include "zyl/ActivityLock.h"
#include "zyl/Singleton.h"

namespace {

/// Gives each test a fresh driver, journal and clock, and fails it for what it left unnoticed.
class FreshPlatform : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    unsetenv("SIMULATION_VMID");
    Zyl::singletonDelAll();
    Zyl::activityManager().steppedIs(true);
  }

  void OnTestEnd(const testing::TestInfo&) override {
    EXPECT_THAT(Testing::takeEscapedExceptions(), testing::IsEmpty());
    EXPECT_THAT(Testing::takeVerificationFailures(), testing::IsEmpty());
  }
};

}  // namespace

int main(int argc, char** argv) {
  // This takes GoogleTest's own flags out of argv; the parser below would otherwise reject them as
  // unknown.
  testing::InitGoogleMock(&argc, argv);
  CLI::App options("The options of the seeded tests.");
  options.add_option("--first-seed", Testing::effort.firstSeed)->capture_default_str();
  options.add_option("--seeds", Testing::effort.seeds, "How many to run")->capture_default_str();
  options.add_option("--steps", Testing::effort.steps, "Changes per seed")->capture_default_str();
  CLI11_PARSE(options, argc, argv);

  // The list takes ownership. End events run in reverse order, so failures added in OnTestEnd()
  // come before the default printer reports the test's result.
  testing::UnitTest::GetInstance()->listeners().Append(new FreshPlatform);
  const Zyl::ActivityLockAnchor lock;
  return RUN_ALL_TESTS();
}
