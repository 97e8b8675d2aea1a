/*
 * Empties the journal's queues into lines, steps the clock and collects trace output in a string
 * for a while.
 */
#include "support/Observe.h"

#include "zyl/Activity.h"
#include "zyl/Singleton.h"
#include "zyl/Trace.h"
#include "zyl/Zyl.gen.h"

namespace Testing {
namespace {

// Looked up at each call, because the singletons are deleted between tests and a kept pointer
// would stay with an old journal.
Zyl::Ptr<Zyl::Journal> journal() { return Zyl::singleton<Zyl::Journal>(); }

}  // namespace

Lines takeLog() {
  Lines lines;
  while (journal()->logMessageCount() > 0) {
    const Zyl::LogMessage message = journal()->logMessageDeq();
    lines.push_back(message.id() + ": " + message.text());
  }
  return lines;
}

Lines takeVerificationFailures() {
  Lines lines;
  while (journal()->verificationFailureCount() > 0) {
    lines.push_back(journal()->verificationFailureDeq().condition());
  }
  return lines;
}

Lines takeEscapedExceptions() {
  Lines lines;
  while (journal()->escapedExceptionCount() > 0) {
    lines.push_back(journal()->escapedExceptionDeq().text());
  }
  return lines;
}

void advance(double seconds) { Zyl::activityManager().advance(seconds); }

TraceCapture::TraceCapture(const std::string& setting) {
  Zyl::traceLevelsIs(setting);
  Zyl::traceStreamIs(&stream_);
}

TraceCapture::~TraceCapture() {
  Zyl::traceLevelsIs("*/");
  // Tracing must let go of stream_ before it is destroyed, right after this body. No earlier
  // stream is restored, so captures cannot be nested.
  Zyl::traceStreamIs(nullptr);
}

}  // namespace Testing
