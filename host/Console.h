#pragma once

#include "zyl/Zyl.gen.h"

namespace Host {

/// Prints the journal's entries as they come: log messages to the standard output, failed checks
/// and escaped exceptions to the standard error.
class Console : public Zyl::Journal::NotifieeConst {
 public:
  Console();

  void onLogMessage(U32 sequence) override;
  void onVerificationFailure(U32 sequence) override;
  void onEscapedException(U32 sequence) override;
};

}  // namespace Host
