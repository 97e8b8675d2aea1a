#pragma once

#include "zyl/Exception.h"

/// Stops the process unless the condition holds, in release builds too. The report carries the
/// condition as written, or the text given after it.
#define ZYL_INVARIANT(condition, ...) \
  ZYL_CHECK_(::Zyl::invariantFailed, condition __VA_OPT__(, ) __VA_ARGS__, #condition)

/// A check inside a `verificationPass`: a failure is recorded in the journal and ends the pass.
#define ZYL_VERIFY(condition, ...) \
  ZYL_CHECK_(::Zyl::verificationFailed, condition __VA_OPT__(, ) __VA_ARGS__, #condition)

#define ZYL_CHECK_(failed, condition, text, ...) \
  ((condition) ? void() : failed(text, __FILE__, __LINE__, __PRETTY_FUNCTION__))

namespace Zyl {

[[noreturn]] void invariantFailed(const char* condition, const char* file, int line,
                                  const char* function);

[[noreturn]] void verificationFailed(const char* condition, const char* file, int line,
                                     const char* function);

/// Carries a failed check, already recorded, to the end of its pass.
class VerificationException : public Exception {
 public:
  using Exception::Exception;
};

/// Marks the extent of a pass, so that one begun inside another becomes part of it.
class VerificationScope {
 public:
  VerificationScope();
  VerificationScope(const VerificationScope&) = delete;
  ~VerificationScope();
  bool outermost() const;
};

/// Runs `checks` up to the first `ZYL_VERIFY` that fails, there or in a pass nested in it.
template <class Checks>
void verificationPass(Checks&& checks) {
  const VerificationScope scope;
  try {
    checks();
  } catch (const VerificationException&) {
    if (!scope.outermost()) throw;
  }
}

/// Records the exception being handled, which has no caller to go to, in the journal.
void reportEscapedException(const String& origin) noexcept;

}  // namespace Zyl
