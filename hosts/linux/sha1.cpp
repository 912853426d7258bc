/*
 * Computes SHA-1. sha1Hex pads a copy of the input with 0x80, zero bytes, and the bit length as a
 * 64-bit big-endian number, up to a multiple of 64 bytes. It feeds each 64-byte block to compress,
 * which updates the five-word state, and prints the five words as hex.
 */
#include "hosts/linux/sha1.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>

namespace qx::linux_host {
namespace {

using Block = std::array<std::uint8_t, 64>;
using State = std::array<std::uint32_t, 5>;

void compress(State& h, const Block& block) {
  std::array<std::uint32_t, 80> w{};
  for (int i = 0; i < 16; ++i)
    w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
           std::uint32_t(block[4 * i + 2]) << 8 | block[4 * i + 3];
  // Expands the 16 big-endian words to 80; each new word is the XOR of four earlier words, rotated
  // left by one bit.
  for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  auto [a, b, c, d, e] = h;
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f, k;
    if (i < 20)
      f = (b & c) | (~b & d), k = 0x5A827999;
    else if (i < 40)
      f = b ^ c ^ d, k = 0x6ED9EBA1;
    else if (i < 60)
      f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
    else
      f = b ^ c ^ d, k = 0xCA62C1D6;
    std::uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
    // In each round the working words move down one place, with b rotated by 30 bits on its way to
    // c.
    e = d, d = c, c = std::rotl(b, 30), b = a, a = t;
  }
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
}

}  // namespace

std::string sha1Hex(std::string_view bytes) {
  State h{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::string padded(bytes);
  std::uint64_t bits = std::uint64_t(bytes.size()) * 8;
  padded += static_cast<char>(0x80);
  while (padded.size() % 64 != 56) padded += '\0';
  for (int i = 7; i >= 0; --i) padded += static_cast<char>((bits >> (8 * i)) & 0xFF);
  for (size_t offset = 0; offset < padded.size(); offset += 64) {
    Block block;
    for (size_t i = 0; i < 64; ++i) block[i] = static_cast<std::uint8_t>(padded[offset + i]);
    compress(h, block);
  }
  std::string hex;
  char digits[9];
  for (std::uint32_t word : h) {
    // %08x keeps leading zeros, so each word gives exactly 8 digits, and the nine bytes leave room
    // for the terminator.
    std::snprintf(digits, sizeof digits, "%08x", word);
    hex += digits;
  }
  return hex;
}

}  // namespace qx::linux_host
