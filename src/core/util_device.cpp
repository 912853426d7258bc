/*
 * Builds a random version-4 UUID from two 64-bit draws of a per-thread Mersenne Twister, seeded
 * once per thread from std::random_device.
 */
#include "core/util_device.h"

#include <cstdio>
#include <random>

std::string QXUtilDevice::createUUID() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uint64_t high = generator(), low = generator();
  // Bits 12 to 15 of the high word carry the version; the top two bits of the low word carry the
  // variant.
  high = (high & ~0xF000ull) | 0x4000ull;            // version 4
  low = (low & ~(0xC0ull << 56)) | (0x80ull << 56);  // variant 10
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", unsigned(high >> 32),
                unsigned((high >> 16) & 0xFFFF), unsigned(high & 0xFFFF), unsigned(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}
