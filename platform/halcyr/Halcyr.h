#pragma once

#include <chrono>
#include <iosfwd>
#include <optional>
#include <source_location>
#include <vector>

#include "halcyr/Halcyr.gen.h"
#include "zyl/Text.h"

// The flight recorder: the latest records are kept in memory while a trace file is open. While
// none is, each macro is one test and evaluates no argument.

#define HALCYR_RECORD(...)                                                           \
  do {                                                                               \
    if (::Halcyr::ring) [[unlikely]] {                                               \
      ::Halcyr::ring->add(::Halcyr::MsgDesc::current(), ::Zyl::format(__VA_ARGS__)); \
    }                                                                                \
  } while (false)

/// Records now, and again with the time taken when the enclosing block ends. One to a block.
#define HALCYR_TIMED(...)               \
  ::Halcyr::BlockTimerMsg halcyrTimer_; \
  if (::Halcyr::ring) [[unlikely]]      \
  halcyrTimer_.start(::Halcyr::MsgDesc::current(), ::Zyl::format(__VA_ARGS__))

namespace Halcyr {

/// The call site of a record.
using MsgDesc = std::source_location;

class RingBuf {
 public:
  static constexpr std::size_t maxTextSize = 256;

  explicit RingBuf(std::size_t capacity) : records_(capacity) {}

  /// Overwrites the oldest record when the ring is full.
  void add(MsgDesc site, std::string_view text);
  /// One line per record, oldest first.
  void write(std::ostream& stream) const;

 private:
  struct Record {
    MsgDesc site;
    double time = 0;
    Zyl::String text;
  };

  std::vector<Record> records_;
  std::size_t added_ = 0;
};

/// Null while no trace file is open.
extern RingBuf* ring;

class BlockTimerMsg {
 public:
  BlockTimerMsg() = default;
  BlockTimerMsg(const BlockTimerMsg&) = delete;
  BlockTimerMsg& operator=(const BlockTimerMsg&) = delete;
  ~BlockTimerMsg() {
    if (started_) [[unlikely]] {
      stop();
    }
  }

  void start(MsgDesc site, Zyl::String text);

 private:
  void stop();

  struct Start {
    MsgDesc site;
    Zyl::String text;
    std::chrono::steady_clock::time_point time;
  };

  std::optional<Start> started_;
};

}  // namespace Halcyr
