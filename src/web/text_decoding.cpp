/*
 * Decodes bytes to UTF-8 through iconv, converting in 4096-byte output chunks. It returns nothing
 * when the charset is unknown or the input is bad.
 */
#include "web/text_decoding.h"

#include <iconv.h>

#include <cerrno>

namespace qx {

std::optional<std::string> decodeToUtf8(std::string_view bytes,
                                        const std::optional<std::string>& charset) {
  iconv_t converter = iconv_open("UTF-8", charset.value_or("UTF-8").c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char buffer[4096];
  // iconv takes a non-const input pointer but only advances it.
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  bool valid = true;
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    // E2BIG only means the buffer filled: what was written is kept and the loop goes on. Any other
    // error, such as an invalid or truncated sequence, stops the loop and discards all output.
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      valid = false;
      break;
    }
  }
  iconv_close(converter);
  if (!valid) return std::nullopt;
  return out;
}

}  // namespace qx
