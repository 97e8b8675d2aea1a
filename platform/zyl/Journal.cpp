/*
 * Appends each record to the queue of its kind, first dequeuing one entry when that queue is at
 * capacity, so that recording does not lengthen a full queue.
 */
#include "zyl/Zyl.gen.h"

namespace Zyl {

void Journal::record(const LogMessage& message) {
  if (logMessageCount() >= capacity()) logMessageDeq();
  logMessageEnq(message);
}

void Journal::record(const VerificationFailure& failure) {
  if (verificationFailureCount() >= capacity()) verificationFailureDeq();
  verificationFailureEnq(failure);
}

void Journal::record(const EscapedException& exception) {
  if (escapedExceptionCount() >= capacity()) escapedExceptionDeq();
  escapedExceptionEnq(exception);
}

}  // namespace Zyl
