/*
 * Base64 in both directions over one standard alphabet, plus percent-escaping by bytes. The
 * encoder packs each three input bytes into a 24-bit group and emits four six-bit characters. The
 * decoder uses a lookup table built at compile time from the same alphabet. It shifts six bits in
 * per character and flushes three bytes for every four characters.
 */
#include "base/util_coding.h"

#include <algorithm>
#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Six-bit value of each character, -1 for those outside the alphabet.
constexpr std::array<int, 256> makeBase64Values() {
  std::array<int, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
  return values;
}
constexpr std::array<int, 256> kBase64Values = makeBase64Values();

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string QXUtilCoding::base64Encode(const qx::Bytes& data) {
  std::string text;
  // Exact output size: every started group of three bytes gives four characters, so 4 bytes
  // reserve 8.
  text.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::size_t count = std::min<std::size_t>(3, data.size() - i);
    std::uint32_t group = data[i] << 16;
    if (count > 1) group |= data[i + 1] << 8;
    if (count > 2) group |= data[i + 2];
    for (std::size_t j = 0; j < 4; ++j) {
      // A group of count bytes fills count + 1 characters and pads the rest with "="; two bytes
      // give three characters and "=", one byte gives two and "==".
      text += j <= count ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
  }
  return text;
}

qx::Bytes QXUtilCoding::base64Decode(std::string_view text) {
  qx::Bytes out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t group = 0;
  int pending = 0;
  for (char c : text) {
    // Anything after the first "=" is ignored, including whole groups that follow it.
    if (c == '=') break;
    int value = kBase64Values[static_cast<unsigned char>(c)];
    if (value < 0) continue;
    group = group << 6 | static_cast<std::uint32_t>(value);
    if (++pending == 4) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      pending = 0;
    }
  }
  // Two leftover characters hold 12 bits whose top 8 make one byte (shift 4); three hold 18 bits
  // whose top 16 make two bytes (shifts 10 and 2). A single leftover character yields nothing.
  if (pending >= 2) out.push_back(static_cast<std::uint8_t>(group >> (pending == 2 ? 4 : 10)));
  if (pending == 3) out.push_back(static_cast<std::uint8_t>(group >> 2));
  return out;
}

std::string QXUtilCoding::encodeToPercentEscapeString(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Escaping works per byte, so a multi-byte character gets one %XX for each byte: "é" (C3 A9)
    // becomes "%C3%A9".
    if (isUnreserved(byte)) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kDigits[byte >> 4];
      escaped += kDigits[byte & 0x0F];
    }
  }
  return escaped;
}
