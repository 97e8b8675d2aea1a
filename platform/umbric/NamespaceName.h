#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "umbric/Stream.h"

namespace Umbric {

/// The name of a kernel network namespace.
class NamespaceName {
 public:
  NamespaceName() = default;
  explicit NamespaceName(std::string_view name) : name_(name) {}

  std::string stringValue() const { return name_; }

  friend auto operator<=>(const NamespaceName&, const NamespaceName&) = default;

 private:
  std::string name_;
};

}  // namespace Umbric
