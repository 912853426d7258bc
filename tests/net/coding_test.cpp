/*
 * Checks the coding helpers against fixed expectations: base64 encoding pads its output to a
 * multiple of four characters, decoding skips foreign characters and flushes incomplete groups,
 * every byte value survives a round trip, percent escaping leaves only unreserved characters, and
 * MD5 gives known digests both as uppercase hex text and as 16 raw bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/util_coding.h"
#include "base/util_md5.h"

namespace qx {
namespace {

// Copies each char into a byte, so characters above 0x7F keep their bit pattern and string cases
// can be compared with Bytes results.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(QXUtilCoding, Base64EncodePadsToFour) {
  struct Case {
    std::string plain, encoded;
  };
  // Each 3 input bytes become 4 characters; a trailing 1 or 2 bytes give 2 or 3 characters plus
  // two or one '=', so "abcd" encodes as "YWJj" for "abc" followed by "ZA==" for "d".
  for (const Case& c : {Case{"", ""}, Case{"a", "YQ=="}, Case{"ab", "YWI="}, Case{"abc", "YWJj"},
                        Case{"abcd", "YWJjZA=="}, Case{"\xFB\xFF\xBF", "+/+/"}}) {
    EXPECT_EQ(QXUtilCoding::base64Encode(bytesOf(c.plain)), c.encoded) << c.plain;
  }
}

TEST(QXUtilCoding, Base64DecodeIsLenient) {
  struct Case {
    const char* what;
    std::string text, plain;
  };
  // As the cases show, 4 characters make 3 bytes, 2 or 3 leftover characters make 1 or 2 bytes, a
  // single leftover is dropped, and the first '=' flushes what is pending and ends decoding.
  const Case cases[] = {
      {"padded", "YWI=", "ab"},
      {"whole groups", "YWJjZGVm", "abcdef"},
      {"two pending flush one byte", "YQ", "a"},
      {"three pending flush two bytes", "YWI", "ab"},
      {"one pending is dropped", "YWJjZ", "abc"},
      {"foreign characters skipped", " Y\r\nW*J-j\t", "abc"},
      {"first = ends the input", "YQ==YWJj", "a"},
      {"= inside a group flushes it", "YWJ=jZA", "ab"},
      {"top bits of the alphabet", "+/+/", "\xFB\xFF\xBF"},
      {"empty", "", ""},
      {"nothing but noise", "!!==", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QXUtilCoding::base64Decode(c.text), bytesOf(c.plain)) << c.what;
  }
}

TEST(QXUtilCoding, Base64RoundTripsEveryByteValue) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  // Sizes 0 to 3 cover the no-padding, two-'=' and one-'=' cases, and 256 includes every byte
  // value.
  for (std::size_t size : {0u, 1u, 2u, 3u, 255u, 256u}) {
    Bytes prefix(all.begin(), all.begin() + size);
    EXPECT_EQ(QXUtilCoding::base64Decode(QXUtilCoding::base64Encode(prefix)), prefix) << size;
  }
}

TEST(QXUtilCoding, PercentEscapingLeavesOnlyUnreservedCharacters) {
  struct Case {
    std::string text, escaped;
  };
  const Case cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"a b\"<>\\^`{|}", "a%20b%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"\xE4\xB8\xAD", "%E4%B8%AD"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QXUtilCoding::encodeToPercentEscapeString(c.text), c.escaped) << c.text;
  }
}

TEST(QXUtilMd5, KnownDigests) {
  EXPECT_EQ(QXUtilMd5::MD5String("abc"), "900150983CD24FB0D6963F7D28E17F72");
  // The empty input still has a digest, and digests are written in upper-case hex.
  EXPECT_EQ(QXUtilMd5::MD5String(Bytes{}), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(QXUtilMd5::MD5String(bytesOf("The quick brown fox jumps over the lazy dog")),
            "9E107D9D372BB6826BD81D3542A419D6");
  Bytes digest = QXUtilMd5::MD5(bytesOf("abc"));
  ASSERT_EQ(digest.size(), 16u);
  EXPECT_EQ(digest[0], 0x90);
  EXPECT_EQ(digest[15], 0x72);
}

}  // namespace
}  // namespace qx
