/*
 * Checks how entities tell their watchers about changes, how collections behave while they change,
 * and how state machines are created, replaced and torn down. A setter on the bed calls the
 * visitors and gardeners registered with it; they write to the shared diary and then run the
 * shared hook, through which a test acts in the middle of a delivery. takeDiary also empties the
 * diary, so tests call it to drop the lines of their setup.
 */
#include <random>

#include "platform/Garden.h"
#include "zyl/Zyl.gen.h"

namespace Garden {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// A watcher of the host's kind, which writes the diary like the garden's own.
struct Visitor : Bed::NotifieeConst {
  Visitor(std::string name, const Zyl::Ptr<Bed>& bed) : name(std::move(name)) { notifierIs(bed); }

  void onWater() override { write("water"); }
  void onLabel(const Zyl::String& key) override { write("label " + key); }
  void onTree(const Zyl::Name& key) override { write("tree " + key); }
  void onIsNondestructing() override { write("nondestructing"); }
  void onNotificationException(Zyl::AttributeId id) override {
    // Goes straight to the diary, as the hook may be what threw and must not run again from here.
    diary.push_back(name + " failed at " + notifier()->attributeString(id));
  }

  void write(const std::string& what) {
    const std::string line = name + " " + what;
    diary.push_back(line);
    if (hook) hook(line);
  }

  std::string name;
};

Bed::Label label(const std::string& text, U32 count = 1) {
  return {text, Row(1), Season::spring, 0.5, count, false};
}

using Notification = GardenTest;

TEST_F(Notification, OnlyAChangeIsTold) {
  const Visitor visitor("a", bed);
  // Water starts at 0, so this is no change.
  bed->waterIs(0);
  bed->waterInc(2);
  bed->labelIs(label("peas"));
  bed->labelIs(label("peas"));
  bed->labelIs(label("peas", 2));
  bed->labelIs(label("kale"));
  EXPECT_FALSE(!bed->label("kale"));
  EXPECT_TRUE(!bed->labelDel("beans"));
  EXPECT_THAT(takeDiary(), ElementsAre("a water", "a label peas", "a label peas", "a label kale"));

  // The deletions are told one by one in key order, kale before peas.
  bed->labelDelAll();
  bed->isNondestructingIs(true);
  bed->isNondestructingIs(true);
  EXPECT_THAT(takeDiary(), ElementsAre("a label kale", "a label peas", "a nondestructing"));
  bed->isNondestructingIs(false);
}

TEST_F(Notification, ReachesThoseRegisteredAtItsStartAndStillThere) {
  Visitor a("a", bed);
  auto b = std::make_unique<Visitor>("b", bed);
  Visitor c("c", bed);
  Visitor d("d", bed);
  std::unique_ptr<Visitor> late;
  hook = [&](const std::string& line) {
    // Acts once, in the first delivery; by the second, late is set and the watchers stay as they
    // are.
    if (line != "a water" || late) return;
    b.reset();
    d.isRegisteredNotifieeIs(false);
    d.isRegisteredNotifieeIs(true);
    late = std::make_unique<Visitor>("late", bed);
  };
  bed->waterIs(1);
  // b is gone, and d counts as new after registering again, so like late it waits for the next
  // change.
  EXPECT_THAT(takeDiary(), ElementsAre("a water", "c water"));
  bed->waterIs(2);
  EXPECT_THAT(takeDiary(), ElementsAre("a water", "c water", "d water", "late water"));
}

TEST_F(Notification, NestedDeliveriesAllSkipAWatcherThatLeft) {
  const Visitor a("a", bed);
  auto b = std::make_unique<Visitor>("b", bed);
  const Visitor c("c", bed);
  hook = [&](const std::string& line) {
    // Starts a second delivery inside the first. b is then destroyed while both still have it to
    // call, so both must notice.
    if (line == "a water") bed->labelIs(label("peas"));
    if (line == "a label peas") b.reset();
  };
  bed->waterIs(1);
  EXPECT_THAT(takeDiary(), ElementsAre("a water", "a label peas", "c label peas", "c water"));
}

TEST_F(Notification, AnExceptionGoesToItsWatcherAlone) {
  const Visitor a("a", bed);
  shed->headIs("head", bed, 0);
  const Visitor b("b", bed);
  takeDiary();
  hook = [](const std::string& line) {
    if (line != "b water") throw Zyl::RangeException("flooded");
  };
  bed->waterIs(1);
  hook = nullptr;
  // Visitor a deals with its own exception, while the gardener's ends up among the escaped ones.
  // It also skips the gardener's second water handler, which would have written "head again"; b is
  // told all the same.
  EXPECT_THAT(takeDiary(), ElementsAre("a water", "a failed at water", "head water", "b water"));
  EXPECT_THAT(Testing::takeEscapedExceptions(), ElementsAre("flooded"));
}

TEST_F(Notification, AHandlerMayDropItsOwnMachineAndTheEntity) {
  shed->handIs("ann", bed, 0);
  // Gives up the test's own reference, so the bed lives on only through ann. That is why watched
  // must not be used once waterIs has returned.
  Bed* const watched = std::exchange(bed, nullptr).get();
  takeDiary();
  hook = [&](const std::string& line) {
    if (line == "ann water") shed->handDel("ann");
  };
  watched->waterIs(1);
  // Both water handlers finish before ann stops, although ann left the shed during the first.
  EXPECT_THAT(takeDiary(), ElementsAre("ann water", "ann again", "ann stops at the shed"));
}

using Collections = GardenTest;

TEST_F(Collections, AWalkGoesOnAtTheNextKeyWhateverChanges) {
  for (const double time : {1.0, 2.0, 3.0, 4.0, Zyl::endOfTime}) bed->rainIs(time, 1);
  std::vector<double> met;
  for (const auto& [time, _] : bed->rainIterator()) {
    met.push_back(time);
    if (time == 1.0) bed->rainIs(1.5, 1);
    if (time == 2.0) {
      // Removes the current key and the next one, and adds one behind. The walk goes on at the
      // first key above 2.0, which is now 4.0; the 1.5 added ahead of it earlier was met.
      bed->rainDel(2.0);
      bed->rainDel(3.0);
      bed->rainIs(0.5, 1);
    }
  }
  EXPECT_THAT(met, ElementsAre(1.0, 1.5, 2.0, 4.0, Zyl::endOfTime));
  EXPECT_EQ(bed->rainIterator(2.0).key(), 4.0);
}

TEST_F(Collections, LookupsAgreeWithAPlainMapWhateverCameBefore) {
  std::minstd_rand random;
  std::map<U16, std::string> expected;
  Bed::Label notes;
  for (int turn = 0; turn < 5000; ++turn) {
    const U16 key = random() % 12;
    switch (random() % 8) {
      case 0:
        notes.noteIs(key, expected[key] = std::to_string(turn));
        break;
      case 1:
        notes.noteDel(key);
        expected.erase(key);
        break;
      case 2:
        notes = Bed::Label(notes);
        break;
    }
    ASSERT_EQ(notes.noteHas(key), expected.contains(key));
    // contains has to come first, as expected[key] would add a missing key and spoil the model.
    ASSERT_EQ(notes.note(key), expected.contains(key) ? expected[key] : "");
  }
}

TEST_F(Collections, AQueueKeepsItsOrderAcrossGapsAndTheWrap) {
  // Both ends of the queue start at 0xFFFFFFFE, so the chores land at 0xFFFFFFFE, 0xFFFFFFFF, 0
  // and 1. Deleting 0xFFFFFFFF takes out 11, and the fourth choreDeq finds the queue empty and
  // gives 0.
  bed->choreMetadataIs({0xFFFFFFFE, 0xFFFFFFFE});
  for (const U16 chore : {10, 11, 12, 13}) bed->choreEnq(chore);
  bed->choreDel(0xFFFFFFFF);
  std::vector<U16> done;
  for (int turn = 0; turn < 4; ++turn) done.push_back(bed->choreDeq());
  EXPECT_THAT(done, ElementsAre(10, 12, 13, 0));
}

TEST_F(Collections, AChildEntityHasAParentWhileItIsHeld) {
  const Visitor visitor("a", bed);
  const auto oak = bed->treeIs("oak");
  EXPECT_EQ(bed->treeIs("oak"), oak);
  EXPECT_EQ(oak->parent(), bed);
  EXPECT_EQ(bed->attributeString(oak->parentAttrId()), "tree");
  EXPECT_EQ(oak->attributeString(258) + oak->attributeString(259) + oak->attributeString(260),
            "heightringsunknown");
  EXPECT_EQ(bed->treeDel("oak"), oak);
  EXPECT_FALSE(oak->parent());
  // One line is for the creation and one for the deletion; the second treeIs found oak and told
  // nobody.
  EXPECT_THAT(takeDiary(), ElementsAre("a tree oak", "a tree oak"));

  // The bed dies at the end of this statement, which leaves elm without a parent.
  const auto orphan = bedFactory("gone")->treeIs("elm");
  EXPECT_FALSE(orphan->parent());
}

using Machines = GardenTest;

TEST_F(Machines, ASingleChildIsKeptOrReplacedByOneStartedFirst) {
  const auto first = shed->headIs("ann", bed, 1);
  EXPECT_EQ(shed->headIs("ann", bed, 2), first);
  EXPECT_EQ(first->mood(), 2);

  // A replacement starts before the old machine is let go, so a failed start leaves ann in place.
  // bob never got through its start and writes no stop line either.
  hook = [](const std::string& line) {
    if (line == "bob starts") throw Zyl::RangeException("unwilling");
  };
  EXPECT_RAISES(shed->headIs("bob", bed, 3), Zyl::RangeException, "unwilling");
  EXPECT_RAISES(shed->headIs("bob", nullptr, 3), Zyl::RangeException,
                "null _bed parameter to mutator for Garden::Gardener::bed not allowed");
  EXPECT_EQ(shed->head(), first);
  EXPECT_THAT(takeDiary(), ElementsAre("ann starts", "bob starts"));

  // A replaced machine is only let go of; a deleted one is switched off.
  const auto second = shed->headIs("cy", bed, 0);
  // The test still holds both machines: ann goes on reacting though it is no longer the head, and
  // cy is silent because it was switched off, not because it was destroyed.
  shed->headDel();
  bed->rainIs(7, 1);
  EXPECT_THAT(takeDiary(), ElementsAre("cy starts", "ann rain at 7"));
}

TEST_F(Machines, AKeyedChildRefusesOtherArguments) {
  const auto ann = shed->handIs("ann", bed, 0);
  // The last argument may differ from that of the existing machine; the bed may not.
  EXPECT_EQ(shed->handIs("ann", bed, 5), ann);
  EXPECT_RAISES(shed->handIs("ann", bedFactory("other"), 0), Zyl::NameInUseException,
                "Reinstantiating the pointer interface where constructor parameter attribute _bed "
                "has a different value of Garden::Bed('other') than the current value of "
                "Garden::Bed('bed') not allowed");
}

TEST_F(Machines, LinksHoldThroughTeardownAndThenReadNull) {
  const auto ann = shed->handIs("ann", bed, 0);
  shed->handIs("bob", bed, 0);
  takeDiary();
  shed = nullptr;
  // ann is held by the test and so does not stop yet. bob does, and can still reach the shed while
  // that is torn down.
  EXPECT_THAT(takeDiary(), ElementsAre("bob stops at the shed"));
  EXPECT_FALSE(ann->shed());
}

TEST_F(Machines, RepointingRunsTheHandlersThatTheDefinitionNames) {
  const auto gardener = shed->headIs("ann", bed, 0);
  takeDiary();
  gardener->bedIs(bed);
  gardener->spareIs(plantFactory("first"));
  EXPECT_THAT(takeDiary(), IsEmpty());

  gardener->spareIs(plantFactory("second"));
  bed->favouriteIs(plantFactory("rose"));
  gardener->bedIs(bedFactory("other"));
  // Repointing writes "ann water" without "ann again", whereas a change of water on the bed runs
  // both handlers.
  EXPECT_THAT(takeDiary(), ElementsAre("ann favourite", "ann favourite", "ann water"));

  EXPECT_EQ(gardener->bedDel()->name(), "other");
  bed->waterIs(1);
  EXPECT_THAT(takeDiary(), IsEmpty());
}

TEST_F(Machines, KeyedWatchersFollowTheirCollection) {
  const auto rose = plantFactory("rose");
  bed->plantIs(rose);
  const auto gardener = shed->headIs("ann", bed, 0);
  rose->heightIs(1);
  EXPECT_THAT(takeDiary(), ElementsAre("ann starts", "rose height"));

  bed->plantIs(plantFactory("lily"));
  bed->plantIs(plantFactory("rose"));
  rose->heightIs(2);
  EXPECT_THAT(takeDiary(), ElementsAre("rose height"));

  const auto other = bedFactory("other");
  other->plantIs(treeFactory("oak"));
  gardener->bedIs(other);
  EXPECT_EQ(gardener->plantCount(), 1);
  EXPECT_EQ(gardener->plant("oak"), other->plant("oak"));
}

TEST_F(Machines, SwitchingReachesChildrenButFlaggingOnlyReactorsAndWatchers) {
  const auto rose = plantFactory("rose");
  bed->plantIs(rose);
  const auto gardener = shed->handIs("ann", bed, 0);
  const auto heard = [&] {
    takeDiary();
    bed->rainNotifyAll();
    // A height that stays the same would not be told, so it has to grow with each call.
    rose->heightIs(rose->height() + 1);
    return takeDiary();
  };
  const auto everything = ElementsAre("ann all rain", "rose height");

  shed->hasNotificationActiveIs(false);
  EXPECT_THAT(heard(), IsEmpty());
  shed->hasNotificationActiveIs(true);
  shed->zylDoZombieReactors(true);
  EXPECT_THAT(heard(), everything);
  // The flag on the shed did not reach the gardener; set on the gardener itself, it silences the
  // plant watchers too.
  gardener->zylDoZombieReactors(true);
  EXPECT_THAT(heard(), IsEmpty());
  gardener->zylDoZombieReactors(false);
  EXPECT_THAT(heard(), everything);
}

}  // namespace
}  // namespace Garden
