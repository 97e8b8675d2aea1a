/*
 * Drives the garden's types by name through GenericIf. Names and loosely typed arguments go in,
 * are looked up and converted, and the result comes back as a Value that can be wrapped in a
 * GenericIf again. The tests cover calls that work, calls that must be refused with a telling
 * error, and read-only instances, whose restriction has to carry over to what is reached through
 * them.
 */
#include "platform/Garden.h"
#include "zyl/Generic.h"

namespace Zyl {
// GoogleTest finds this through the namespace of Value, so a failed comparison prints the value's
// text form.
void PrintTo(const Value& value, std::ostream* stream) { *stream << value.strep(); }
}  // namespace Zyl

namespace Garden {
namespace {

using Zyl::GenericIf;
using Zyl::toValue;

using ByName = GardenTest;

TEST_F(ByName, CreatesReadsWritesAndCalls) {
  const GenericIf plot = GenericIf::call("Garden::bedFactory", "plot");
  const GenericIf label = GenericIf::create("Garden::Bed::Label", "peas", 2, "winter", 1, 4, true);
  plot("labelIs", label);
  plot("rainIs", Zyl::endOfTime, ~U64(0));
  plot("rainIs", 1, 0);
  plot("seasonIs", 1);

  EXPECT_EQ(plot("label", "peas"), label.value());
  // Winter went in by name and reads back as number 3: the enumerators skip 2, which the next test
  // uses as a bad number.
  EXPECT_EQ(label("season"), toValue(3));
  EXPECT_EQ(plot("rain", Zyl::endOfTime).as<U64>(), ~U64(0));
  // The keys come back as doubles in ascending order, although endOfTime was written first and 1
  // was an integer.
  EXPECT_EQ(plot.keys("rain"), (Zyl::Value::List{toValue(1.0), toValue(Zyl::endOfTime)}));
  EXPECT_EQ(GenericIf(plot("treeIs", "oak"))("height"), toValue(0));
  EXPECT_EQ(GenericIf::call("Garden::twice", 21), toValue(42));
  EXPECT_EQ(GenericIf::call("Garden::Bed::Label::valueFromStrep", label.value().strep()),
            label.value());

  const GenericIf gardener = GenericIf(toValue(shed))("headIs", "ann", plot, 0);
  // The number of arguments picks the overload of handleRain.
  gardener("handleRain");
  gardener("handleRain", 2);
  EXPECT_THAT(takeDiary(), testing::ElementsAre("ann starts", "ann all rain", "ann rain at 2"));
}

TEST_F(ByName, RefusesWhatDoesNotFitAndChangesNothing) {
  const GenericIf plot = toValue(bed);
  const GenericIf gardener = toValue(shed->headIs("ann", bed, 0));
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] { GenericIf::create("Garden::Pond"); }, "no type is registered as 'Garden::Pond'"},
      {[] { GenericIf::call("Garden::dig"); }, "no function is registered as 'Garden::dig'"},
      {[] { GenericIf::create("Garden::Row", 0); }, "no such row"},
      {[] { GenericIf::create("Yarl::CodefBase", nullptr); }, "Yarl::CodefBase is abstract"},
      {[&] { plot("flood"); }, "Garden::Bed has no attribute or operation 'flood'"},
      {[&] { plot("", "again"); }, "has no attribute or operation"},
      {[&] { plot.keys("water"); }, "Garden::Bed has no collection 'water'"},
      {[&] { plot("rainIs", 1); }, "Garden::Bed::rainIs takes (key, value), not 1 argument"},
      {[&] { plot("rainIs", 1, "x"); }, "argument value: expected an unsigned integer, not 'x'"},
      {[&] { plot("waterIs", -1); }, "expected an integer from 0 to 4294967295, not -1"},
      {[&] { plot("seasonIs", 2); }, "Season has no enumerator 2 (spring, summer, winter)"},
      {[&] { plot("favouriteIs", plot); }, "expected Garden::Plant, not Garden::Bed('bed')"},
      {[&] { plot("labelIs", plot); }, "expected Garden::Bed::Label"},
      {[&] { plot("plantIs", nullptr); },
       "null _plant parameter to mutator for Garden::Bed::plant"},
      {[&] { gardener("bedIs", nullptr); }, "unsupported operation: Garden::Gardener::bed"},
  };
  for (const auto& [call, error] : cases) EXPECT_RAISES(call(), Zyl::Exception, error);
  // A refused call must leave nothing behind, even when its first argument was fine, as in rainIs
  // with 1 and "x".
  EXPECT_EQ(bed->rainCount() + bed->water() + bed->plantCount() + bed->labelCount(), 0);
  EXPECT_EQ(shed->head()->bed(), bed);
}

TEST_F(ByName, AReadOnlyInstanceOffersNoWayToWrite) {
  const auto oak = bed->treeIs("oak");
  bed->favouriteIs(oak);
  const GenericIf plot = GenericIf::call("Zyl::readOnly", bed);
  // Tries to write directly, through a child, through that child's parent, through the favourite
  // of a writable bed, and by handing the read-only child to a writable bed.
  const std::function<void()> writes[] = {
      [&] { plot("waterIs", 1); },
      [&] { GenericIf(plot("tree", "oak"))("heightIs", 1); },
      [&] { GenericIf(GenericIf(plot("tree", "oak"))("parent"))("waterIs", 1); },
      [&] { GenericIf(GenericIf(toValue(bed))("favourite"))("heightIs", 1); },
      [&] { GenericIf(toValue(bed))("plantIs", plot("tree", "oak")); },
  };
  for (const auto& write : writes) {
    EXPECT_RAISES(write(), Zyl::GenericIfException, "attempting to modify a const instance");
  }
  EXPECT_EQ(plot.keys("tree").size(), 1);
}

}  // namespace
}  // namespace Garden
