#pragma once
// Version comparison. Stateless.

#include <optional>
#include <string>

class QXUtilVersion {
 public:
  // 1, 0 or -1. An absent version is smaller than any present one (and two absent ones give
  // -1). Components separated by "." compare by their leading integers (0 when none) over the
  // length of the shorter version, so 1.2 and 1.2.1 compare equal.
  static int compareVersion(const std::optional<std::string>& first,
                            const std::optional<std::string>& second);
};
