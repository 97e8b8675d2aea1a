#include "agent/LogCatalogue.h"
#include "support/Observe.h"

namespace Hardware::Sand {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

TEST(LogCatalogue, FillsItsFormats) {
  Zyl::log(SAND_REQUEST_RESET, "the switch fabric");
  Zyl::log(SAND_POWER_OFF_AFTER_PERSISTENT_DMA_FAILURE, 3, 5, 1);
  EXPECT_THAT(Testing::takeLog(),
              ElementsAre("SAND_REQUEST_RESET: Request reset of the switch fabric.",
                          "SAND_POWER_OFF_AFTER_PERSISTENT_DMA_FAILURE: Powering off Linecard 3 "
                          "because of 5 DMA health check failures within 1 hours"));
}

TEST(LogCatalogue, HoldsBackOnlyTheNoisyMessages) {
  for (int second = 0; second <= 60; ++second) {
    Zyl::log(ETH_MACADDRBANKFULL, "Linecard3/0", "00:00:5e:00:53:01", second);
    Testing::advance(1);
  }
  EXPECT_THAT(Testing::takeLog(), SizeIs(2));

  Zyl::log(SAND_FABRIC_REQUEST_AUDIT);
  Zyl::log(SAND_FABRIC_REQUEST_AUDIT);
  EXPECT_THAT(Testing::takeLog(), SizeIs(2));
}

}  // namespace
}  // namespace Hardware::Sand
