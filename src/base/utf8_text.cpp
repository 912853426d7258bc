/*
 * Walks the text one UTF-8 sequence at a time. For each sequence it checks that the lead byte
 * names a valid length and that every continuation byte has the 10xxxxxx form. It then rejects a
 * decoded code point that is overlong, a surrogate or past U+10FFFF. A NUL byte also makes the
 * check fail.
 */
#include "base/utf8_text.h"

#include <cstddef>
#include <cstdint>

namespace qx {

bool isUtf8WithoutNul(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Continuation bytes 0x80–0xBF, the leads 0xC0 and 0xC1 (which only start overlong two-byte
    // forms) and 0xF5 and up all get length 0 here and fail below.
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || lead == 0 || i + length > text.size()) return false;
    // 0x7F >> length keeps only the payload bits of the lead; for a three-byte lead 0x7F >> 3 =
    // 0x0F, the low four bits of 1110xxxx.
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // Two-byte overlongs are already excluded by the lead range; E0 80 80 decodes to 0, below
    // 0x800, and is rejected here.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace qx
