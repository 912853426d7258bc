#pragma once
// Base64 and percent-escaping. Stateless; callable from any thread.

#include <string>
#include <string_view>

#include "base/bytes.h"

class QXUtilCoding {
 public:
  // Standard alphabet with "=" padding; "" for no bytes.
  static std::string base64Encode(const qx::Bytes& data);
  // Lenient: characters outside the alphabet are skipped, the first "=" ends the input, and a
  // partial group of two or three characters still gives one or two bytes.
  static qx::Bytes base64Decode(std::string_view text);
  // Percent-escapes every UTF-8 byte except letters, digits and "-._~", so that
  // "!*'();:@&=+$,/?%#[]" and everything never legal in a URL are escaped ("%2F" style).
  static std::string encodeToPercentEscapeString(std::string_view text);
};
