#pragma once
// Byte-buffer facade over the m9 routines: every failure is an absent result. Stateless, so
// callable from any thread.

#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "net/m9.h"

class QXUtilM9 {
 public:
  // The envelope of `data` with version 5 and the request key; absent on an encoder error.
  static std::optional<qx::Bytes> M9Encode(const qx::Bytes& data);
  // M9Decode with the request key.
  static std::optional<qx::Bytes> M9DecodeLocal(const qx::Bytes& data);
  // The plain bytes, or absent when `data` is empty, does not start with "m9", or the decoder
  // reports an error (wrong key length included).
  static std::optional<qx::Bytes> M9Decode(const qx::Bytes& data, std::string_view key);
  // True when the buffer is longer than one byte and starts with "m9"; the third byte is left
  // to the decoder.
  static bool isM9Encode(const qx::Bytes& data);
};
