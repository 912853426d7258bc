#pragma once
// The 64-bit FNV-1a hash: stable across processes and builds, for names and checksums kept on
// disk. Not for anything an attacker may choose to collide.

#include <cstdint>
#include <string_view>

namespace qx {

constexpr std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace qx
