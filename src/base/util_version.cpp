/*
 * Compares dotted version strings. Each string is split on "." into views of the caller's text,
 * and a leading integer is read from each component. Only as many components as the shorter
 * version has are compared, and the first unequal pair decides.
 */
#include "base/util_version.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> components(std::string_view version) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t dot = version.find('.');
    // A trailing or doubled dot yields an empty component, which reads as 0; an empty version
    // yields one empty component.
    parts.push_back(version.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    version.remove_prefix(dot + 1);
  }
}

// The leading integer, as a text-to-integer reading does it: blanks, an optional sign, digits;
// saturated at the 64-bit bounds.
std::int64_t leadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::int64_t value = 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    int digit = text[i] - '0';
    // Saturates instead of overflowing: once value exceeds (kMax - digit) / 10, one more digit
    // would pass kMax, so the value stays at kMax.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  // A saturated negative reads as -kMax, one above the 64-bit minimum.
  return negative ? -value : value;
}

}  // namespace

int QXUtilVersion::compareVersion(const std::optional<std::string>& first,
                                  const std::optional<std::string>& second) {
  // When exactly one version is absent the present one is larger; when both are absent first is
  // empty, so the result is -1.
  if (!first || !second) return first ? 1 : -1;
  auto a = components(*first), b = components(*second);
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Trailing text in a component is ignored: "2a" reads as 2 and "v1" as 0.
    std::int64_t x = leadingInteger(a[i]), y = leadingInteger(b[i]);
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}
