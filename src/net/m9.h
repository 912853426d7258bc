#pragma once
// The m9 envelope: "m90", a version byte, four salt bytes, the data XOR-ed with a key stream
// derived from a 16-character key and the salt, and two check bytes. The portal reads and
// writes the same bytes, so every offset and status code here is part of the wire format.
//
// The routines are pure functions over caller-owned buffers; they are safe to call from any
// thread. A key is a NUL-terminated text of exactly 16 bytes, or null for the built-in default.

#include <cstddef>
#include <cstdint>

namespace qx {

// Encodes what the client sends and decodes the packaged configuration file.
inline constexpr char kM9RequestKey[] = "7d41c0e96b2fa835";
// Used when a routine is given no key at all.
inline constexpr char kM9DefaultKey[] = "Kq7#vT2m!Rz9&Lp4";
// The version byte the client writes; decoders ignore it.
inline constexpr int kM9Version = 5;

// Status codes of m9_encode / m9_decode.
inline constexpr int kM9Ok = 0;
inline constexpr int kM9BadArgument = -1;  // encode: version > 255; decode: too short, bad magic
inline constexpr int kM9NoRoom = -2;       // the output capacity is too small
inline constexpr int kM9NoData = -3;       // encode: no data buffer
inline constexpr int kM9BadCheck = -4;     // decode: the check bytes don't match
inline constexpr int kM9BadKey = -5;       // a key was given but is not 16 bytes long

// The salt the client derives from the microseconds part of the time of day.
std::uint32_t m9SaltFromMicros(std::int32_t micros);

}  // namespace qx

// n + 10, the envelope size for n data bytes.
std::size_t m9encode_size(std::size_t n);
// n - 10, the data size of an n-byte envelope; 0 for anything shorter than an envelope.
std::size_t m9decode_size(std::size_t n);

// Writes the envelope of `data` (n bytes) to `out`. `capacity` holds the room in `out` and is
// set to n + 10 on success. The salt comes from the current time of day. A null `out` or
// `capacity` counts as no room.
int m9_encode(int version, const char* key, const std::uint8_t* data, std::size_t n,
              std::uint8_t* out, std::size_t* capacity);

// m9_encode with a given salt (most significant byte first in the envelope).
int m9_encode_salted(std::uint32_t salt, int version, const char* key, const std::uint8_t* data,
                     std::size_t n, std::uint8_t* out, std::size_t* capacity);

// Writes the length - 10 plain bytes of `envelope` to `out` and sets `capacity` to that count.
// On -4 `out` holds undefined bytes that the caller must discard. `out` may be null only when
// there are no plain bytes; a null `capacity` counts as no room.
int m9_decode(const char* key, const std::uint8_t* envelope, std::size_t length, std::uint8_t* out,
              std::size_t* capacity);
