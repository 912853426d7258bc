#pragma once
// FNV-1a: a hash that is the same on every run and build, for colours and generated file contents.

#include <cstdint>
#include <string_view>

namespace qx::portal {

inline std::uint64_t stableHash(std::string_view text) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

}  // namespace qx::portal
