/*
 * Builds and opens m9 envelopes: an 8-byte header with magic, version and salt, then the data
 * XOR-ed byte by byte with a key stream, then two check bytes. KeyStream is seeded from the key's
 * two 8-byte halves and from the four salt bytes read at header offset 4. Encode and decode both
 * walk the stream from offset 0, so they produce the same key bytes. Each check byte is the XOR of
 * all plain bytes combined with one byte of the final key state.
 */
#include "net/m9.h"

#include <array>
#include <chrono>
#include <cstring>

namespace qx {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kOverhead = 10;
constexpr std::size_t kKeyLength = 16;

// A null key is accepted and later replaced by kM9DefaultKey; any other key must be exactly 16
// bytes before its terminator.
bool keyIsValid(const char* key) { return key == nullptr || std::strlen(key) == kKeyLength; }

// The key state K, the fixed addend L and the salt bytes, advanced before every eighth byte.
class KeyStream {
 public:
  KeyStream(const char* key, const std::uint8_t salt[4]) {
    if (key == nullptr) key = kM9DefaultKey;
    std::memcpy(k_.data(), key, 8);
    std::memcpy(l_.data(), key + 8, 8);
    std::memcpy(s_.data(), salt, 4);
  }

  // The key byte for data offset i; the state moves on at every multiple of 8.
  std::uint8_t at(std::size_t i) {
    // Updates at offsets 0, 8, 16 and so on, so even the first data byte uses an already advanced
    // state.
    if (i % 8 == 0) update();
    return k_[i % 8];
  }
  // Reads the state without advancing it. With n of 0 no update has run, so the check bytes use
  // the key's first two bytes.
  std::uint8_t k(std::size_t i) const { return k_[i]; }

 private:
  void update() {
    static constexpr std::array<std::uint8_t, 8> kBias = {0, 0, 0, 0, 87, 29, 171, 148};
    for (std::size_t i = 0; i < 8; ++i) {
      // Each sum wraps modulo 256; the four salt bytes repeat across the eight positions.
      k_[i] = static_cast<std::uint8_t>(k_[i] + l_[i] + s_[i % 4] + kBias[i]);
    }
  }

  std::array<std::uint8_t, 8> k_{}, l_{};
  std::array<std::uint8_t, 4> s_{};
};

std::int32_t microsOfNow() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  // Microseconds within the current second, 0 to 999999.
  return static_cast<std::int32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 1000000);
}

}  // namespace

std::uint32_t m9SaltFromMicros(std::int32_t micros) {
  // 32-bit two's-complement arithmetic, done unsigned to stay defined; the final shift is the
  // arithmetic one of a signed value.
  std::uint32_t u = 7u * static_cast<std::uint32_t>(micros);
  // The masked shift copies bits 5..12 of u into the top byte. For micros 1: u is 7, the shifted
  // term masks to 0, w is 7, and 14 times 7 is 98, which the shift halves to 49.
  std::uint32_t w = ((u << 19) & 0xFF000000u) | u;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(14u * w) >> 1);
}

}  // namespace qx

// Ten bytes of overhead: the 8-byte header plus 2 check bytes.
std::size_t m9encode_size(std::size_t n) { return n + qx::kOverhead; }

std::size_t m9decode_size(std::size_t n) { return n < qx::kOverhead ? 0 : n - qx::kOverhead; }

int m9_encode(int version, const char* key, const std::uint8_t* data, std::size_t n,
              std::uint8_t* out, std::size_t* capacity) {
  return m9_encode_salted(qx::m9SaltFromMicros(qx::microsOfNow()), version, key, data, n, out,
                          capacity);
}

int m9_encode_salted(std::uint32_t salt, int version, const char* key, const std::uint8_t* data,
                     std::size_t n, std::uint8_t* out, std::size_t* capacity) {
  // The unsigned cast makes negative versions huge, so they are rejected too.
  if (static_cast<unsigned>(version) > 255) return qx::kM9BadArgument;
  // n is tested against SIZE_MAX before n + 10 is formed, so it cannot wrap. The room check runs
  // before the data and key checks, so a null data pointer with too little room reports no room.
  if (out == nullptr || capacity == nullptr || n > SIZE_MAX - qx::kOverhead ||
      *capacity < m9encode_size(n)) {
    return qx::kM9NoRoom;
  }
  if (data == nullptr) return qx::kM9NoData;
  if (!qx::keyIsValid(key)) return qx::kM9BadKey;

  const std::uint8_t header[qx::kHeaderSize] = {'m',
                                                '9',
                                                '0',
                                                static_cast<std::uint8_t>(version),
                                                static_cast<std::uint8_t>(salt >> 24),
                                                static_cast<std::uint8_t>(salt >> 16),
                                                static_cast<std::uint8_t>(salt >> 8),
                                                static_cast<std::uint8_t>(salt)};
  std::memcpy(out, header, qx::kHeaderSize);
  // The stream takes its salt from the header just written, the same bytes decode reads at
  // envelope + 4.
  qx::KeyStream stream(key, header + 4);
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < n; ++i) {
    out[qx::kHeaderSize + i] = data[i] ^ stream.at(i);
    x ^= data[i];
  }
  out[qx::kHeaderSize + n] = x ^ stream.k(0);
  out[qx::kHeaderSize + n + 1] = x ^ stream.k(1);
  *capacity = m9encode_size(n);
  return qx::kM9Ok;
}

int m9_decode(const char* key, const std::uint8_t* envelope, std::size_t length, std::uint8_t* out,
              std::size_t* capacity) {
  // The version byte at offset 3 is not checked.
  if (envelope == nullptr || length < qx::kOverhead || std::memcmp(envelope, "m90", 3) != 0) {
    return qx::kM9BadArgument;
  }
  std::size_t n = m9decode_size(length);
  if (capacity == nullptr || *capacity < n || (out == nullptr && n > 0)) return qx::kM9NoRoom;
  if (!qx::keyIsValid(key)) return qx::kM9BadKey;

  qx::KeyStream stream(key, envelope + 4);
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = envelope[qx::kHeaderSize + i] ^ stream.at(i);
    x ^= out[i];
  }
  // The check runs only after out has been written, so a mismatch leaves decoded bytes in out and
  // capacity unchanged.
  if (envelope[length - 2] != (x ^ stream.k(0)) || envelope[length - 1] != (x ^ stream.k(1))) {
    return qx::kM9BadCheck;
  }
  *capacity = n;
  return qx::kM9Ok;
}
