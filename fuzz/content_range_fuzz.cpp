// libFuzzer target: a Content-Range value is either refused or a range that lies within itself
// (first <= last < total) or a bare total ("bytes */N").

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/http/content_range.h"
#include "net/http/http_types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto range = qx::parseContentRange(text)) {
    if (range->first < 0) {
      if (range->last != -1 || range->total < 0) std::abort();
    } else if (range->last < range->first || (range->total >= 0 && range->last >= range->total)) {
      std::abort();
    }
  }
  // Header fields of any name and value: setting one leaves exactly one, found again.
  auto colon = text.find(':');
  std::string name(text.substr(0, colon));
  std::string value(colon == std::string_view::npos ? "" : text.substr(colon + 1));
  qx::HttpHeaders headers;
  headers.add(name, "first");
  headers.add(name, "second");
  headers.set(name, value);
  if (headers.fields().size() != 1 || headers.find(name) != value) std::abort();
  return 0;
}
