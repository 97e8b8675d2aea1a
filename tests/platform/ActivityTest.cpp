/*
 * Checks how the activity manager fires alarms as time moves and how its lock may be released for
 * a scope. Each alarm belongs to a gardener, and its firing adds a line with the current time to
 * the diary that the tests compare. The stepped clock starts at 1000, so an alarm set to 0 is due
 * at once.
 */
#include "platform/Garden.h"
#include "zyl/Activity.h"
#include "zyl/ActivityLock.h"

namespace Garden {
namespace {

using Testing::advance;
using testing::ElementsAre;
using testing::IsEmpty;

class Clocks : public GardenTest {
 protected:
  Gardener::ZylAlarm& alarmOf(const Zyl::Name& name) {
    const auto gardener = shed->handIs(name, bed, 0);
    gardener->alarmIs(Zyl::activityManager().clock());
    // Setting up a gardener writes a line of its own, which would get in among the alarms.
    std::erase(diary, name + " starts");
    return gardener->zylAlarm();
  }
};

TEST_F(Clocks, SteppingStopsAtEachWatchersOwnTime) {
  alarmOf("ann").timeMinIs(1020);
  alarmOf("bob").timeMinIs(1005);
  alarmOf("cy").timeMinIs(1020);
  // One second beyond the step to 1030, so it stays silent.
  alarmOf("di").timeMinIs(1031);
  EXPECT_THAT(takeDiary(), IsEmpty());
  advance(30);
  EXPECT_THAT(takeDiary(),
              ElementsAre("bob alarm at 1005", "ann alarm at 1020", "cy alarm at 1020"));
  EXPECT_EQ(Zyl::now(), 1030);
  EXPECT_EQ(alarmOf("ann").timeMin(), Zyl::endOfTime);
  EXPECT_RAISES(advance(Zyl::endOfTime), Zyl::RangeException, "cannot advance");
}

TEST_F(Clocks, AWatcherFiresOnceAPassAndCannotStopTime) {
  auto& alarm = alarmOf("ann");
  alarm.timeMinIs(0);
  // Each firing makes the alarm due again; if that counted within the same pass, time could not go
  // on.
  hook = [&](const std::string&) { alarm.timeMinIs(0); };
  Zyl::activityManager().runPass();
  EXPECT_THAT(takeDiary(), ElementsAre("ann alarm at 1000"));
  advance(5);
  EXPECT_EQ(diary.back(), "ann alarm at 1005");
}

TEST_F(Clocks, AWatcherSwitchedOffOrGoneDoesNotFire) {
  for (const char* name : {"ann", "bob", "cy"}) alarmOf(name).timeMinIs(0);
  shed->hand("cy")->hasNotificationActiveIs(false);
  // Bob is due in the same pass, but ann's alarm removes him first.
  hook = [&](const std::string&) { shed->handDel("bob"); };
  advance(1);
  EXPECT_THAT(takeDiary(), ElementsAre("ann alarm at 1000", "bob stops at the shed"));
  shed->hand("cy")->hasNotificationActiveIs(true);
  advance(0);
  EXPECT_THAT(takeDiary(), ElementsAre("cy alarm at 1001"));
}

TEST_F(Clocks, RunOnTheMonotonicClockToo) {
  Zyl::activityManager().steppedIs(false);
  alarmOf("due").timeMinIs(Zyl::now());
  alarmOf("later").timeMinIs(Zyl::now() + 3600);
  advance(0);
  EXPECT_THAT(takeDiary(), ElementsAre(testing::StartsWith("due alarm")));
}

TEST(ActivityLock, IsGivenUpForAScopeOnlyByTheRules) {
  Zyl::ActivityLock& lock = Zyl::ActivityUnlockAnchor::lock();
  {
    const Zyl::ActivityUnlockAnchor released;
    EXPECT_RAISES(Zyl::ActivityUnlockAnchor(), Zyl::ErrnoException, "Failed to release the lock");
  }
  EXPECT_EQ(lock.lock(), EDEADLK);

  // The anchor takes the lock back when its scope ends, so a lock already taken inside the scope
  // is an error.
  const auto grabBehindItsBack = [&] {
    const Zyl::ActivityUnlockAnchor released;
    lock.lock();
  };
  EXPECT_RAISES(grabBehindItsBack(), Zyl::InternalException, "Lock was already grabbed");

  lock.releasableIs(false);
  EXPECT_RAISES(Zyl::ActivityUnlockAnchor(), Zyl::InternalException, "an unreleasable lock");
  lock.releasableIs(true);
}

}  // namespace
}  // namespace Garden
