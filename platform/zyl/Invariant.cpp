/*
 * Handles failed checks at two levels: a broken invariant stops the process, while a failed
 * verification is journalled and thrown to end its pass. Exceptions without a caller go to the
 * journal too.
 */
#include "zyl/Invariant.h"

#include <cstdio>
#include <cstdlib>

#include "zyl/Singleton.h"
#include "zyl/Text.h"
#include "zyl/Zyl.gen.h"

namespace Zyl {
namespace {

int verificationDepth = 0;

}  // namespace

void invariantFailed(const char* condition, const char* file, int line, const char* function) {
  fmt::print(stderr, "{}:{}: {}: invariant violated: {}\n", file, line, function, condition);
  // Flushes every open output stream, because `abort` need not do so.
  std::fflush(nullptr);
  std::abort();
}

void verificationFailed(const char* condition, const char* file, int line, const char* function) {
  // Recorded before the throw, since the outermost pass swallows the exception.
  singleton<Journal>()->record(VerificationFailure(condition, file, line, function));
  throw VerificationException(format("verification failed: {}", condition));
}

VerificationScope::VerificationScope() { ++verificationDepth; }

VerificationScope::~VerificationScope() { --verificationDepth; }

// A pass nested in another sees a depth of 2 and rethrows, so the failure ends the outer pass as
// well.
bool VerificationScope::outermost() const { return verificationDepth == 1; }

void reportEscapedException(const String& origin) noexcept {
  singleton<Journal>()->record(EscapedException(origin, currentExceptionText()));
}

}  // namespace Zyl
