/*
 * Finds and replaces header fields by name, comparing bytes without regard to case, in vector
 * order. set drops every match before appending, so the replaced field moves to the end.
 */
#include "net/http/http_types.h"

#include <algorithm>
#include <cctype>

namespace qx {
namespace {
// Different lengths never match; the casts keep tolower defined for bytes above 127.
bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}
}  // namespace

std::optional<std::string> HttpHeaders::find(std::string_view name) const {
  for (const auto& [key, value] : fields_) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

void HttpHeaders::set(std::string name, std::string value) {
  std::erase_if(fields_, [&](const Field& f) { return sameName(f.first, name); });
  fields_.emplace_back(std::move(name), std::move(value));
}

}  // namespace qx
