#pragma once

#include <functional>
#include <utility>

#include "platform/Garden.gen.h"
#include "support/Observe.h"

namespace Garden {

/// Every handler of the garden writes a line here, then runs the hook.
inline Testing::Lines diary;
inline std::function<void(const std::string& line)> hook;

inline Testing::Lines takeDiary() { return std::exchange(diary, {}); }

class GardenTest : public testing::Test {
 protected:
  void SetUp() override { diary.clear(); }
  void TearDown() override { hook = nullptr; }

  Zyl::Ptr<Bed> bed = bedFactory("bed");
  Zyl::Ptr<Shed> shed = shedFactory();
};

}  // namespace Garden
