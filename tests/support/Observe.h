#pragma once

#include <gmock/gmock.h>

#include <sstream>
#include <string>
#include <vector>

/// Expects the statement to raise `Exception` with a text that contains `text`.
#define EXPECT_RAISES(statement, Exception, text) \
  EXPECT_THAT([&] { statement; }, testing::ThrowsMessage<Exception>(testing::HasSubstr(text)))

namespace Testing {

using Lines = std::vector<std::string>;

/// Each empties its queue of the journal. A test fails when it ends with a failure or an exception
/// not taken.
Lines takeLog();                   ///< "ID: text"
Lines takeVerificationFailures();  ///< the conditions
Lines takeEscapedExceptions();     ///< the texts

/// Steps time; 0 runs what is due.
void advance(double seconds);

/// Collects the trace lines of a setting such as "SandLag/0-3" while it lives.
class TraceCapture {
 public:
  explicit TraceCapture(const std::string& setting);
  ~TraceCapture();

  std::string text() const { return stream_.str(); }

 private:
  std::ostringstream stream_;
};

}  // namespace Testing
