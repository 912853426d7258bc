#pragma once
// The value of a Content-Range header: "bytes FIRST-LAST/TOTAL" or "bytes */TOTAL" (TOTAL may
// be "*"). Internal to the transfer facility.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qx {

struct ContentRange {
  std::int64_t first = -1;  // -1 for "*/TOTAL"
  std::int64_t last = -1;
  std::int64_t total = -1;  // -1 when unknown
};

std::optional<ContentRange> parseContentRange(std::string_view value);

}  // namespace qx
