/*
 * Drives the copier that mirrors LAG entries from a status into a directory, and checks the exact
 * order of the changes a reader of that directory sees. The tests edit the status through add()
 * and remove(), and pass() then verifies, runs the queued work and hands back the changes noted.
 * The reader and the copier share the activity manager's clock, so the reader can make each copied
 * item cost time.
 */
#include "BridgingTest.h"
#include "bridging/LagStatusCodef.gen.h"
#include "types/LagStatusDir.gen.h"
#include "zyl/Activity.h"

namespace Testing {
namespace {

using namespace Hardware::Sand;
using testing::ElementsAre;
using testing::IsEmpty;

/// Notes what arrives and leaves, and takes its time over each.
class Reader : public LagStatusDir::NotifieeConst {
 public:
  // The sign comes from looking the LAG up in the directory during the call. An entry replaced in
  // place would therefore show as a second "+" with no "-" before it.
  void onLagStatus(Umbric::IntfId lag) override {
    seen.push_back((notifier()->lagStatusHas(lag) ? "+" : "-") + intfDeviceName(lag));
    Zyl::activityManager().spend(cost);
  }

  Lines seen;
  double cost = 0;
};

class LagStatusCopier : public testing::Test {
 protected:
  LagStatusCopier() { reader.notifierIs(directory); }

  void start() {
    copier = lagStatusCollectionCodefFactory(Zyl::activityManager().clock(), status, directory);
  }

  void add(std::initializer_list<int> numbers) {
    for (const int lag : numbers) status->lagStatusIs(po(lag), {});
  }

  void remove(std::initializer_list<int> numbers) {
    for (const int lag : numbers) status->lagStatusDel(po(lag));
  }

  // Verification runs before the pass, while the queued work is still outstanding. The result also
  // holds changes noted since the previous pass, even those made outside runPass().
  Lines pass() {
    copier->doVerify();
    Zyl::activityManager().runPass();
    return std::exchange(reader.seen, {});
  }

  const Zyl::Ptr<Status> status = statusFactory("status");
  const Zyl::Ptr<LagStatusDir> directory = lagStatusDirFactory("directory");
  Reader reader;
  Zyl::Ptr<LagStatusCollectionCodef> copier;
};

TEST_F(LagStatusCopier, DeletionsComeFirstAndNothingIsReplacedInPlace) {
  start();
  add({2, 3});
  EXPECT_THAT(pass(), ElementsAre("+po2", "+po3"));

  add({1, 4});
  remove({2, 3, 4});
  add({2});
  // Queuing po1 a second time must not count twice. The backlog of 3 is po1, po2 and po3: po2
  // counts once although it needs a deletion and a creation, and po4 came and went uncopied.
  copier->handleLagStatus(po(1));
  EXPECT_EQ(copier->backlogSize(), 3);
  EXPECT_THAT(pass(), ElementsAre("-po2", "-po3", "+po1", "+po2"));
  EXPECT_EQ(directory->lagStatus(po(2)), status->lagStatus(po(2)));
  EXPECT_EQ(copier->updatesProcessed(), 6);
  EXPECT_EQ(copier->deletionsProcessed(), 2);
  EXPECT_EQ(copier->creationsProcessed(), 4);
}

TEST_F(LagStatusCopier, APassPausesAfterItsSliceAndTheNextResumesThere) {
  start();
  // At 0.006 an item, the pass goes on after one item and stops after two, at 0.012. The second
  // pass spends its slice on one deletion and one creation, and creations resume at po5, so po1
  // waits until after po6.
  reader.cost = 0.006;
  add({2, 3, 4, 5, 6});
  EXPECT_THAT(pass(), ElementsAre("+po2", "+po3"));
  add({1});
  remove({4, 2});
  EXPECT_THAT(pass(), ElementsAre("-po2", "+po5"));
  EXPECT_THAT(pass(), ElementsAre("+po6", "+po1"));

  remove({1, 3});
  EXPECT_EQ(copier->processBacklog(/*startTime=*/0), 1) << "a late pass still takes one item";
  EXPECT_EQ(copier->deletionBookmark(), po(3));
}

TEST_F(LagStatusCopier, ALagFromBeforeTheStartIsShownOnceEvenIfItHasGone) {
  add({1, 2, 3});
  start();
  remove({1, 2});
  add({2});
  EXPECT_THAT(pass(), ElementsAre("+po1", "-po1", "+po2", "+po3"));
  EXPECT_EQ(directory->lagStatus(po(2)), status->lagStatus(po(2)));
  EXPECT_EQ(copier->initLagCount(), 0);
  EXPECT_EQ(copier->updatesProcessed(), 4);
}

TEST_F(LagStatusCopier, ANewCopierTakesOverAFilledDirectory) {
  start();
  add({1, 2, 3, 4});
  pass();
  remove({2, 3, 4});
  add({3, 4});
  start();
  remove({4});
  // po1 is unchanged and yields no line. po3 was replaced before the new copier started, and po4
  // was replaced too but then removed after the start, so its new entry is still shown once before
  // it goes.
  EXPECT_THAT(pass(), ElementsAre("-po2", "-po3", "+po3", "-po4", "+po4", "-po4"));
  EXPECT_THAT(pass(), IsEmpty());
}

TEST_F(LagStatusCopier, ALagWhoseDirectoryEntryAlreadyAgreesLeavesBothBacklogs) {
  start();
  add({1});
  pass();
  remove({1});
  add({2});
  // Someone else brings the directory in step before the copier gets to either.
  directory->lagStatusDel(po(1));
  directory->lagStatusIs(status->lagStatus(po(2)));
  for (const int lag : {1, 2}) copier->handleLagStatus(po(lag));
  ASSERT_EQ(copier->backlogSize(), 0);
  reader.seen.clear();
  EXPECT_THAT(pass(), IsEmpty());
}

TEST_F(LagStatusCopier, VerificationFindsWhatWasNeverQueued) {
  start();
  add({1});
  pass();
  // With notifications off, neither change reaches the backlogs. Each doVerify() follows one
  // change, so the first expected entry belongs to the removed po1 and the second to the added
  // po2.
  copier->hasNotificationActiveIs(false);
  remove({1});
  copier->doVerify();
  add({2});
  copier->doVerify();
  EXPECT_THAT(takeVerificationFailures(),
              ElementsAre("!creationBacklog( intfId ) && deletionBacklog( intfId )",
                          "creationBacklog( intfId ) && !deletionBacklog( intfId )"));
}

}  // namespace
}  // namespace Testing
