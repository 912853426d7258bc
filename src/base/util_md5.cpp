/*
 * Computes MD5 through OpenSSL's one-shot EVP_Digest and renders it as upper-case hexadecimal. The
 * bytes and text overloads both go through the one digest helper. A refusal by the library yields
 * empty bytes, which upperHex turns into "".
 */
#include "base/util_md5.h"

#include <openssl/evp.h>

#include "base/log.h"

namespace {

qx::Bytes digest(const void* data, std::size_t size) {
  // The buffer starts at the largest size EVP can write and is cut to the length it reports, 16
  // for MD5.
  qx::Bytes out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  // Fails only where the crypto library refuses MD5 (a FIPS-only configuration).
  if (EVP_Digest(data, size, out.data(), &length, EVP_md5(), nullptr) != 1) {
    qx::logLine("QXUtilMd5: the crypto library cannot compute MD5 digests");
    return {};
  }
  out.resize(length);
  return out;
}

std::string upperHex(const qx::Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High nibble first, so the byte 0x3A gives "3A".
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace

qx::Bytes QXUtilMd5::MD5(const qx::Bytes& data) { return digest(data.data(), data.size()); }

qx::Bytes QXUtilMd5::MD5(std::string_view text) { return digest(text.data(), text.size()); }

std::string QXUtilMd5::MD5String(const qx::Bytes& data) { return upperHex(MD5(data)); }

std::string QXUtilMd5::MD5String(std::string_view text) { return upperHex(MD5(text)); }
