/*
 * Subscribes to the journal singleton on construction and prints what it announces. The journal
 * passes only a sequence number, so each handler looks the entry up, takes it and prints it.
 */
#include "Console.h"

#include <cstdio>

#include "zyl/Singleton.h"

namespace Host {

Console::Console() { notifierIs(Zyl::singleton<Zyl::Journal>()); }

void Console::onLogMessage(U32 sequence) {
  // An entry may no longer be there when its notification is handled, so each handler checks
  // before it reads.
  if (!notifier()->logMessageHas(sequence)) return;
  const Zyl::LogMessage message = notifier()->logMessage(sequence);
  fmt::print("[{:.1f}] {}-{}: {}\n", message.time(), message.severity(), message.id(),
             message.text());
  std::fflush(stdout);  // The scenario prints through a buffer of its own.
}

void Console::onVerificationFailure(U32 sequence) {
  if (!notifier()->verificationFailureHas(sequence)) return;
  const Zyl::VerificationFailure failure = notifier()->verificationFailure(sequence);
  fmt::print(stderr, "{}:{}: {}: verification failed: {}\n", failure.file(), failure.line(),
             failure.function(), failure.condition());
}

void Console::onEscapedException(U32 sequence) {
  if (!notifier()->escapedExceptionHas(sequence)) return;
  const Zyl::EscapedException exception = notifier()->escapedException(sequence);
  fmt::print(stderr, "exception in {}: {}\n", exception.origin(), exception.text());
}

}  // namespace Host
