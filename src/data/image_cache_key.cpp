#include "data/image_cache_key.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "base/fnv_hash.h"

namespace qx {
namespace {

constexpr std::size_t kMaxExtension = 8;

// The extension of the path's last component: the text after its last ".", letters and digits
// only, lower-cased; empty when anything else is there.
std::string cleanExtension(std::string_view url) {
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  const auto scheme = path.find("://");
  if (scheme != std::string_view::npos) {
    path.remove_prefix(scheme + 3);
    const auto slash = path.find('/');
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  }
  const std::string_view last = path.substr(path.find_last_of('/') + 1);
  const auto dot = last.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  std::string extension;
  for (unsigned char c : last.substr(dot + 1)) {
    if (!std::isalnum(c) || extension.size() == kMaxExtension) return {};
    extension += static_cast<char>(std::tolower(c));
  }
  return extension;
}

}  // namespace

std::string imageCacheKey(std::string_view url) {
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a64(url)));
  const std::string extension = cleanExtension(url);
  return extension.empty() ? std::string(hash) : std::string(hash) + "." + extension;
}

}  // namespace qx
