/*
 * Checks that trace records are made only between openTraceFile and closeTraceFile, and that a
 * RingBuf keeps its newest records.
 */
#include <unistd.h>

#include <cstdio>

#include "halcyr/Halcyr.h"
#include "support/Observe.h"
#include "zyl/Generic.h"

namespace Halcyr {
namespace {

using testing::MatchesRegex;

TEST(Halcyr, RecordsOnlyWhileAFileIsOpen) {
  // The process id keeps test processes that run at the same time out of each other's file.
  const std::string path = testing::TempDir() + Zyl::format("halcyr-{}", getpid());
  int evaluated = 0;
  const auto work = [&] {
    HALCYR_TIMED("work {}", ++evaluated);
    HALCYR_RECORD("step {}", ++evaluated);
  };

  work();
  Zyl::GenericIf::call("Halcyr::openTraceFile", path);
  work();
  const std::string whileOpen = readTraceFile(path);
  closeTraceFile();
  work();

  // Only the middle call of work evaluates its arguments, once for each macro; the timed one uses
  // the same text again in its closing line.
  EXPECT_EQ(evaluated, 2);
  EXPECT_EQ(readTraceFile(path), whileOpen);
  EXPECT_THAT(whileOpen, MatchesRegex("1000.000000 HalcyrTest.cpp:[0-9]+ work 1\n"
                                      "[^\n]* step 2\n"
                                      "[^\n]* took [0-9.]+ us: work 1\n"));
  std::remove(path.c_str());
  EXPECT_THROW(readTraceFile(path), Zyl::ErrnoException);
  EXPECT_RAISES(readTraceFile(testing::TempDir()), Zyl::ErrnoException, "Is a directory");
  EXPECT_THROW(openTraceFile(path + "/no/such/folder"), Zyl::ErrnoException);
}

TEST(Halcyr, AFullRingKeepsTheNewestRecordsOnALineEach) {
  RingBuf records(2);
  for (const char* text : {"first", "second", "third\nline"}) records.add(MsgDesc::current(), text);
  std::ostringstream written;
  records.write(written);
  // Two places for three records drop the first, and the newline becomes a space to keep one
  // record on one line.
  EXPECT_THAT(written.str(), MatchesRegex("[^\n]* second\n[^\n]* third line\n"));
}

}  // namespace
}  // namespace Halcyr
