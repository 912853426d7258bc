// libFuzzer target: base64Decode accepts any text, never yields more than three bytes per four
// alphabet characters (plus a partial group), and its output survives an encode/decode cycle.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/util_coding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  qx::Bytes decoded = QXUtilCoding::base64Decode(text);
  if (decoded.size() > size / 4 * 3 + 2) std::abort();
  std::string encoded = QXUtilCoding::base64Encode(decoded);
  if (encoded.size() % 4 != 0 || QXUtilCoding::base64Decode(encoded) != decoded) std::abort();
  return 0;
}
