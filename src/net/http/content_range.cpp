#include "net/http/content_range.h"

#include <charconv>

namespace qx {
namespace {

// Accepts only a whole non-negative decimal string: "12a", "" and "-3" give nullopt.
std::optional<std::int64_t> number(std::string_view text) {
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 0) return std::nullopt;
  return n;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<ContentRange> parseContentRange(std::string_view value) {
  value = trim(value);
  constexpr std::string_view unit = "bytes ";
  // The unit must match exactly, including case and its single space.
  if (value.substr(0, unit.size()) != unit) return std::nullopt;
  value = trim(value.substr(unit.size()));
  auto slash = value.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view range = value.substr(0, slash), total = value.substr(slash + 1);
  ContentRange out;
  if (total != "*") {
    auto n = number(total);
    if (!n) return std::nullopt;
    out.total = *n;
  }
  if (range == "*") return out.total >= 0 ? std::optional(out) : std::nullopt;
  auto dash = range.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  // "bytes 0-499/1000" gives 0, 499 and 1000; a space around the dash makes number() fail.
  auto first = number(range.substr(0, dash)), last = number(range.substr(dash + 1));
  if (!first || !last || *last < *first) return std::nullopt;
  // "bytes 0-1000/1000" fails because the last byte index must be below the total.
  if (out.total >= 0 && *last >= out.total) return std::nullopt;  // a range past its own end
  out.first = *first;
  out.last = *last;
  return out;
}

}  // namespace qx
