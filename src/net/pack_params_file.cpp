/*
 * Converts between the packaged configuration file and its key/value table. parsePackParams splits
 * the text at newlines and takes each line through Base64 decoding, then the m9 decoder with the
 * request key, then a UTF-8 check, and finally splits it at its single "=". encodePackParamLine
 * builds one line in the opposite order: m9 envelope first, then Base64.
 */
#include "net/pack_params_file.h"

#include <algorithm>

#include "base/util_coding.h"
#include "net/util_m9.h"

namespace qx {
namespace {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, surrogates or values past
// U+10FFFF.
bool isUtf8(const Bytes& bytes) {
  static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::uint8_t lead = bytes[i];
    std::size_t extra = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
    } else if (lead >= 0x80) {
      return false;
    }
    // The lead byte needs all its continuation bytes inside the buffer, so a sequence cut short at
    // the end fails.
    if (bytes.size() - i <= extra) return false;
    // The lead keeps only its payload bits, masking with 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes; for C3 A9 that leaves 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    std::uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      code = code << 6 | (bytes[i + k] & 0x3Fu);
    }
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

PackParams parsePackParams(std::string_view fileText) {
  PackParams params;
  std::size_t start = 0;
  // Using <= runs one more pass after the last "\n": for "ab\n" the lines are "ab" and an empty
  // one, which is then skipped like any empty line.
  while (start <= fileText.size()) {
    std::size_t end = std::min(fileText.find('\n', start), fileText.size());
    std::string_view line = fileText.substr(start, end - start);
    start = end + 1;

    auto plain = QXUtilM9::M9DecodeLocal(QXUtilCoding::base64Decode(line));
    if (!plain || !isUtf8(*plain)) continue;
    std::string text(plain->begin(), plain->end());
    std::size_t equals = text.find('=');
    // The value can never contain "=", while a leading "=" is accepted and gives the empty key.
    if (equals == std::string::npos || text.find('=', equals + 1) != std::string::npos) continue;
    params[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return params;
}

std::optional<std::string> encodePackParamLine(std::string_view keyValue) {
  auto envelope = QXUtilM9::M9Encode(Bytes(keyValue.begin(), keyValue.end()));
  if (!envelope) return std::nullopt;
  return QXUtilCoding::base64Encode(*envelope);
}

}  // namespace qx
