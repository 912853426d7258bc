#pragma once
// MD5 digests (OpenSSL's EVP underneath). Stateless; callable from any thread. Where the crypto
// library refuses MD5 (FIPS-only configurations) the digest is empty and the text "".

#include <string>
#include <string_view>

#include "base/bytes.h"

class QXUtilMd5 {
 public:
  // The 16-byte digest.
  static qx::Bytes MD5(const qx::Bytes& data);
  static qx::Bytes MD5(std::string_view text);
  // The digest as 32 upper-case hexadecimal characters.
  static std::string MD5String(const qx::Bytes& data);
  static std::string MD5String(std::string_view text);
};
