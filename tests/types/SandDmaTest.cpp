/*
 * Checks how the DMA value types are written as text and read back, what the reader tolerates or
 * refuses, and how the status fetches the driver's LAG table. The value tests need no driver; the
 * last test uses the singleton driver, which it makes fail and then recover.
 */
#include "driver/Controls.gen.h"
#include "driver/SandDmaLags.gen.h"
#include "support/Observe.h"
#include "types/SandDma.gen.h"
#include "zyl/Singleton.h"
#include "zyl/Text.h"

namespace Hardware::Sand {
namespace {

using Config = SandDmaConfig;
using testing::ElementsAre;

template <class T>
void expectTextForm(const T& value, const std::string& text) {
  // Both directions are tested, so a field that is written but not read back, or the reverse,
  // shows up.
  EXPECT_EQ(Zyl::valueToStrep(value), text);
  EXPECT_EQ(Zyl::valueFromStrep<T>(text), value);
}

TEST(SandDmaValues, ReadBackTheirTextForms) {
  expectTextForm(Config::RoutedPort("et3_1", 12, Umbric::IntfId("Ethernet3/1")),
                 "Value('Hardware::Sand::SandDmaConfig::RoutedPort', ** {'devName': 'et3_1', "
                 "'vlanId': 12, 'intfId': 'Ethernet3/1'})");
  // The largest 32-bit destination id must appear as 4294967295, not as -1.
  expectTextForm(
      Config::SwitchPort("po1", 0xffffffff, 7, "", 0, false, true,
                         Umbric::EthAddr("00:00:5e:00:53:01")),
      "Value('Hardware::Sand::SandDmaConfig::SwitchPort', ** {'ifName': 'po1', 'destId': "
      "4294967295, 'trafficClass': 7, 'pandrelName': '', 'petraNum': 0, 'ctrl': False, 'hwLag': "
      "True, 'macAddr': '00:00:5e:00:53:01'})");
  expectTextForm(Config::LagMember("po1", "et3_1", 65, true),
                 "Value('Hardware::Sand::SandDmaConfig::LagMember', ** {'lagName': 'po1', "
                 "'memberName': 'et3_1', 'memberId': 65, 'add': True})");
  expectTextForm(Config::SflowSampleRate(1000, 992),
                 "Value('Hardware::Sand::SandDmaConfig::SflowSampleRate', ** {'swSampleRate': "
                 "1000, 'hwSampleRate': 992})");
  expectTextForm(SandDmaStatus::SwitchPort("po1", true),
                 "Value('Hardware::Sand::SandDmaStatus::SwitchPort', ** {'ifName': 'po1', "
                 "'created': True})");
}

TEST(SandDmaValues, TakeFieldsInAnyOrderAndRefuseBrokenText) {
  const auto read = [](const std::string& rest) {
    // The caller supplies the closing brace and bracket, so that a case can leave them out.
    return Zyl::valueFromStrep<Config::LagMember>(
        "Value('Hardware::Sand::SandDmaConfig::LagMember', ** {" + rest);
  };
  // A repeated field takes its last value, and fields not named keep their defaults, here an empty
  // member name and id 0.
  EXPECT_EQ(read("'add': True, 'lagName': 'po1', 'lagName': 'po2'})"),
            Config::LagMember("po2", "", 0, true));
  // 4294967301 is 2^32 + 5, so it wraps to 5 instead of being refused.
  EXPECT_EQ(read("'memberId': 4294967301})").memberId(), 5);

  // The fixed prefix is 54 characters long, so in the last case the stray x stands at offset 57,
  // counted from zero.
  for (const auto& [rest, refusal] :
       {std::pair{"'add': True", "premature end of value type LagMember"},
        {"'mtu': 1})", "LagMember has no such attribute: mtu"},
        {"'memberId': x})", "memberId"},
        {"}) x", "junk at column 57 deserializing Value("}}) {
    EXPECT_RAISES(read(rest), Zyl::RangeException, refusal);
  }
}

TEST(SandDmaStatus, AsksForTheLagTableUntilItGetsOne) {
  struct Watcher : SandDmaStatus::NotifieeConst {
    void onSandDmaLags() override { ++told; }
    int told = 0;
  };
  const auto driver = Zyl::singleton<SandDmaDriver>();
  const auto status = sandDmaStatusFactory("status");
  Watcher watcher;
  watcher.notifierIs(status);
  driver->recordingIs(true);

  // A failed fetch must throw, keep no table and tell no watcher, so that a later call can try
  // again.
  driver->failingIs("sandDmaListLags", true);
  EXPECT_RAISES(status->getSandDmaLags(), Zyl::InternalException, "sandDmaLags()");
  EXPECT_FALSE(status->sandDmaLags());
  EXPECT_EQ(watcher.told, 0);

  driver->failingDelAll();
  const auto lags = status->getSandDmaLags();
  EXPECT_EQ(status->getSandDmaLags(), lags);
  EXPECT_EQ(watcher.told, 1);
  // One call is the failure and one the success; the second successful request is answered from
  // the table already held.
  EXPECT_THAT(driver->takeCalls(), ElementsAre("sandDmaListLags()", "sandDmaListLags()"));
}

}  // namespace
}  // namespace Hardware::Sand
