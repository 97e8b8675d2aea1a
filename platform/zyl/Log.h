#pragma once

#include <array>
#include <map>

#include "zyl/Text.h"

namespace Zyl {

enum class LogSeverity : U8 { error = 3, warning = 4, info = 6, debug = 7 };

inline constexpr const char* CallSupportIfPersists =
    "If the problem persists, contact your support representative.";
inline constexpr const char* ContactSupport = "Contact your support representative.";
inline constexpr const char* NoActionRequired = "No action is required.";

/// A message for the operator. What is logged goes to the `Journal`.
class LogHandle {
 public:
  /// Messages whose first `rateLimitArgs` arguments agree stay `minGap` seconds apart.
  LogHandle(String id, LogSeverity severity, String format, String explanation, String action,
            double minGap = 0.0, double burst = 1.0, U8 rateLimitArgs = 0);

  const String& id() const { return id_; }
  LogSeverity severity() const { return severity_; }
  const String& format() const { return format_; }
  const String& explanation() const { return explanation_; }
  const String& action() const { return action_; }
  double minGap() const { return minGap_; }
  double burst() const { return burst_; }
  U8 rateLimitArgs() const { return rateLimitArgs_; }

  /// Logs, unless the rate limit forbids it, with each %s or %d replaced by the next argument.
  void log(std::span<const String> arguments) const;

 private:
  bool okToLog(const String& key) const;

  String id_;
  LogSeverity severity_;
  String format_;
  String explanation_;
  String action_;
  double minGap_;
  double burst_;
  U8 rateLimitArgs_;
  mutable std::map<String, double> lastLogged_;
};

template <class... Arguments>
void log(const LogHandle& message, const Arguments&... arguments) {
  message.log(std::array<String, sizeof...(Arguments)>{Zyl::text(arguments)...});
}

}  // namespace Zyl
