/*
 * Wraps the m9 encoder and decoder around byte buffers. Each output buffer is sized with the
 * routine's own size function, and any status other than success becomes an absent result.
 * Decoding checks the "m9" prefix before calling the decoder.
 */
#include "net/util_m9.h"

#include <string>

std::optional<qx::Bytes> QXUtilM9::M9Encode(const qx::Bytes& data) {
  static constexpr std::uint8_t kNothing = 0;  // an empty input still has a data buffer
  qx::Bytes out(m9encode_size(data.size()));
  // capacity passes the routine the room available in out.
  std::size_t capacity = out.size();
  int status = m9_encode(qx::kM9Version, qx::kM9RequestKey, data.empty() ? &kNothing : data.data(),
                         data.size(), out.data(), &capacity);
  if (status != qx::kM9Ok) return std::nullopt;
  return out;
}

std::optional<qx::Bytes> QXUtilM9::M9DecodeLocal(const qx::Bytes& data) {
  return M9Decode(data, qx::kM9RequestKey);
}

std::optional<qx::Bytes> QXUtilM9::M9Decode(const qx::Bytes& data, std::string_view key) {
  // The prefix check spares the decoder inputs that cannot be envelopes.
  if (data.empty() || !isM9Encode(data)) return std::nullopt;
  qx::Bytes out(m9decode_size(data.size()));
  std::size_t capacity = out.size();
  // The decoder takes a C string, and a string_view need not end in a null, so the key is copied
  // first.
  const std::string keyText(key);
  int status = m9_decode(keyText.c_str(), data.data(), data.size(), out.data(), &capacity);
  if (status != qx::kM9Ok) return std::nullopt;
  return out;
}

bool QXUtilM9::isM9Encode(const qx::Bytes& data) {
  return data.size() > 1 && data[0] == 'm' && data[1] == '9';
}
