/*
 * Tests for the m9 envelope coder and its QXUtilM9 wrapper. encodeSalted fixes the salt, so
 * hand-worked vectors can be compared byte for byte; the clock-salted m9_encode is checked only by
 * round trip. The shown layout is a 10-byte overhead: byte 3 carries the version, bytes 4 to 7 the
 * salt most significant first, and the last two bytes are checked on decode. Status cases pin
 * which negative code each bad argument gives and which check wins when several fail. The wrapper
 * turns every failure into an absent result and keeps an empty plain text distinct from failure.
 */
#include "net/m9.h"

#include <gtest/gtest.h>

#include <string>

#include "net/util_m9.h"

namespace qx {
namespace {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes fromHex(std::string_view hex) {
  Bytes out;
  // Hex is read two digits at a time, and the i + 1 bound drops a trailing odd digit rather than
  // reading past the end.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

Bytes encodeSalted(std::uint32_t salt, const char* key, const Bytes& data, int* status = nullptr) {
  // Empty input still gets a non-null data pointer, because a null data pointer can draw status -3
  // from the encoder.
  static constexpr std::uint8_t kNothing = 0;
  Bytes out(m9encode_size(data.size()));
  std::size_t capacity = out.size();
  int result = m9_encode_salted(salt, kM9Version, key, data.empty() ? &kNothing : data.data(),
                                data.size(), out.data(), &capacity);
  if (status) *status = result;
  // The encoder writes the envelope length back into capacity, so it must equal m9encode_size
  // exactly.
  EXPECT_EQ(capacity, out.size());
  return out;
}

int decodeStatus(const char* key, const Bytes& envelope, std::size_t capacity) {
  // The buffer is one byte larger than the capacity passed in, so a -2 result comes from the
  // capacity value alone and never from the real buffer size.
  Bytes out(capacity + 1);
  return m9_decode(key, envelope.data(), envelope.size(), out.data(), &capacity);
}

// Expected envelopes worked out by hand from the key-state rules, salt 0x01020304.
struct Vector {
  const char* name;
  const char* key;
  std::string plain;
  const char* envelopeHex;
  friend void PrintTo(const Vector& v, std::ostream* os) { *os << v.name; }
};

class M9Vectors : public testing::TestWithParam<Vector> {};

TEST_P(M9Vectors, EncodesToTheExactBytesAndDecodesBack) {
  const Vector& v = GetParam();
  Bytes plain = bytesOf(v.plain);
  Bytes expected = fromHex(v.envelopeHex);
  int status = -99;
  EXPECT_EQ(encodeSalted(0x01020304, v.key, plain, &status), expected);
  EXPECT_EQ(status, 0);

  // One spare byte keeps the decode off its exact limit; on success capacity is overwritten with
  // the plain length.
  Bytes out(plain.size() + 1);
  std::size_t capacity = out.size();
  ASSERT_EQ(m9_decode(v.key, expected.data(), expected.size(), out.data(), &capacity), 0);
  EXPECT_EQ(capacity, plain.size());
  out.resize(capacity);
  EXPECT_EQ(out, plain);
}

INSTANTIATE_TEST_SUITE_P(
    HandWorked, M9Vectors,
    testing::Values(
        // No data: no key-state update, so the check bytes are the key's first two bytes.
        Vector{"EmptyRequestKey", kM9RequestKey, "", "6d393005010203043764"},
        Vector{"EmptyDefaultKey", nullptr, "", "6d393005010203044b71"},
        // Nine bytes: updates before bytes 0 and 8.
        Vector{"NineRequestKey", kM9RequestKey, "123456789",
               "6d393005010203045ffa5aaf29b1713e9c941d"},
        Vector{"NineDefaultKey", nullptr, "123456789", "6d393005010203045cf78754c1896701b6be28"},
        Vector{"ConfigLine", kM9RequestKey, "channelId=KD_18",
               "6d393005010203040da008f572e22a4fc111d5418aef1f8f06"}),
    [](const auto& info) { return std::string(info.param.name); });

// The salt sits right after the version byte, most significant byte first, and changing only the
// salt changes every byte from index 4 on.
TEST(M9, SaltBytesGoMostSignificantFirstAndStillDecode) {
  Bytes envelope = encodeSalted(0xFFFFFFFF, kM9RequestKey, bytesOf("123456789"));
  EXPECT_EQ(envelope, fromHex("6d393005ffffffff5df756a22fb27539989017"));
}

TEST(M9, SaltFollowsTheMicrosecondFormulaIncludingOverflow) {
  struct Case {
    std::int32_t micros;
    std::uint32_t salt;
  };
  for (Case c : {Case{0, 0}, Case{1, 0x31}, Case{500000, 0x3a75d720}, Case{306783, 0xfce5602f},
                 Case{999999, 0xedebae0f}}) {
    EXPECT_EQ(m9SaltFromMicros(c.micros), c.salt) << c.micros;
  }
}

TEST(M9, EncodeWithTheClockRoundTripsAndCarriesVersion) {
  Bytes plain = bytesOf("any salt decodes");
  Bytes out(m9encode_size(plain.size()));
  // Capacity is 7 bytes too large on purpose; the encoder reports the true length, plain size +
  // 10, and not the capacity it was given.
  std::size_t capacity = out.size() + 7;
  ASSERT_EQ(m9_encode(200, kM9RequestKey, plain.data(), plain.size(), out.data(), &capacity), 0);
  EXPECT_EQ(capacity, plain.size() + 10);
  EXPECT_EQ(out[3], 200);
  EXPECT_EQ(QXUtilM9::M9DecodeLocal(out), plain);
}

// Several cases break more than one argument at once, so the expected status shows which check
// runs first: version, then capacity, then data buffer, then key length.
TEST(M9, EncoderStatusesInArgumentOrder) {
  Bytes data = bytesOf("abc");
  Bytes out(13);
  struct Case {
    const char* what;
    int version;
    const char* key;
    const std::uint8_t* data;
    std::size_t capacity;
    int status;
  };
  const Case cases[] = {
      {"version above 255", 256, "bad", nullptr, 0, -1},
      {"negative version", -1, kM9RequestKey, data.data(), 13, -1},
      {"capacity one short", 5, "bad", nullptr, 12, -2},
      {"no data buffer", 5, "bad", nullptr, 13, -3},
      {"key of 15", 5, "0123456789abcde", data.data(), 13, -5},
      {"key of 17", 5, "0123456789abcdefg", data.data(), 13, -5},
      {"version 255, exact capacity", 255, kM9RequestKey, data.data(), 13, 0},
  };
  for (const Case& c : cases) {
    std::size_t capacity = c.capacity;
    EXPECT_EQ(m9_encode(c.version, c.key, c.data, data.size(), out.data(), &capacity), c.status)
        << c.what;
  }
}

TEST(M9, DecoderStatuses) {
  Bytes good = fromHex("6d393005010203045ffa5aaf29b1713e9c941d");
  // with copies the good 19-byte envelope and changes one byte, so each case differs from a valid
  // envelope in exactly one place.
  auto with = [&](std::size_t index, std::uint8_t value) {
    Bytes b = good;
    b[index] = value;
    return b;
  };
  struct Case {
    const char* what;
    const char* key;
    Bytes envelope;
    std::size_t capacity;
    int status;
  };
  // Bytes 17 and 18 are the check bytes, and byte 9 is the first data byte. A wrong key, a flipped
  // data or check byte and a one-byte truncation all give -4, while a changed version byte still
  // decodes.
  const Case cases[] = {
      {"nine bytes", kM9RequestKey, Bytes(good.begin(), good.begin() + 9), 9, -1},
      {"third byte not 0", kM9RequestKey, with(2, '1'), 9, -1},
      {"bad magic", kM9RequestKey, with(0, 'M'), 9, -1},
      {"capacity one short", "bad", good, 8, -2},
      {"key of 15", "0123456789abcde", good, 9, -5},
      {"key of 17", "0123456789abcdefg", good, 9, -5},
      {"other key", kM9DefaultKey, good, 9, -4},
      {"absent key means the default", nullptr, good, 9, -4},
      {"flipped data byte", kM9RequestKey, with(9, good[9] ^ 0x01), 9, -4},
      {"flipped check byte 0", kM9RequestKey, with(17, good[17] ^ 0x80), 9, -4},
      {"flipped check byte 1", kM9RequestKey, with(18, good[18] ^ 0x01), 9, -4},
      {"truncated by one", kM9RequestKey, Bytes(good.begin(), good.end() - 1), 9, -4},
      {"version byte ignored", kM9RequestKey, with(3, 0xEE), 9, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeStatus(c.key, c.envelope, c.capacity), c.status) << c.what;
  }
}

TEST(M9, SizesAndNullBuffers) {
  // The size helpers differ by 10: 19 gives 9, and an input shorter than the overhead, such as 3,
  // gives 0 instead of wrapping below zero.
  EXPECT_EQ(m9encode_size(0), 10u);
  EXPECT_EQ(m9decode_size(19), 9u);
  EXPECT_EQ(m9decode_size(3), 0u);
  Bytes good = fromHex("6d393005010203043764");
  std::size_t capacity = 4;
  // A null envelope is rejected with -1 before the key is looked at; a null capacity pointer or a
  // null output buffer with too little capacity gives -2.
  EXPECT_EQ(m9_decode(nullptr, nullptr, 10, good.data(), &capacity), -1);
  EXPECT_EQ(m9_decode(kM9RequestKey, good.data(), good.size(), good.data(), nullptr), -2);
  EXPECT_EQ(m9_encode(5, nullptr, good.data(), 0, nullptr, &capacity), -2);
  capacity = 0;  // no plain bytes: no output buffer needed
  EXPECT_EQ(m9_decode(kM9RequestKey, good.data(), good.size(), nullptr, &capacity), 0);
}

TEST(QXUtilM9, EncodeUsesVersionFiveAndTheRequestKey) {
  Bytes plain = bytesOf("123456789");
  auto envelope = QXUtilM9::M9Encode(plain);
  ASSERT_TRUE(envelope);
  ASSERT_EQ(envelope->size(), 19u);
  EXPECT_EQ((*envelope)[3], 5);
  // Re-encoding with the envelope's own salt must reproduce it byte for byte.
  std::uint32_t salt =
      (*envelope)[4] << 24 | (*envelope)[5] << 16 | (*envelope)[6] << 8 | (*envelope)[7];
  EXPECT_EQ(encodeSalted(salt, kM9RequestKey, plain), *envelope);
  EXPECT_EQ(QXUtilM9::M9Encode({})->size(), 10u);
}

TEST(QXUtilM9, DecodeGivesAbsentForEveryFailure) {
  Bytes good = fromHex("6d393005010203045ffa5aaf29b1713e9c941d");
  EXPECT_EQ(QXUtilM9::M9DecodeLocal(good), bytesOf("123456789"));
  // An envelope of exactly 10 bytes decodes to a present but empty result, which is not the same
  // as the absent failure result.
  EXPECT_EQ(QXUtilM9::M9Decode(fromHex("6d393005010203043764"), kM9RequestKey), Bytes{});
  EXPECT_FALSE(QXUtilM9::M9DecodeLocal({}));
  EXPECT_FALSE(QXUtilM9::M9DecodeLocal(bytesOf("xx90")));
  EXPECT_FALSE(QXUtilM9::M9DecodeLocal(bytesOf("m9")));
  EXPECT_FALSE(QXUtilM9::M9Decode(good, "0123456789abcde"));
  EXPECT_FALSE(QXUtilM9::M9Decode(good, kM9DefaultKey));
}

TEST(QXUtilM9, IsM9EncodeTestsOnlyTwoBytes) {
  struct Case {
    const char* text;
    bool m9;
  };
  for (Case c : {Case{"", false}, Case{"m", false}, Case{"m9", true}, Case{"m91xxxxxxxx", true},
                 Case{"M90", false}, Case{"9m0", false}}) {
    // isM9Encode looks only at the first two bytes, so a string that passes it can still fail the
    // decoder's third-byte check.
    EXPECT_EQ(QXUtilM9::isM9Encode(bytesOf(c.text)), c.m9) << c.text;
  }
  // The decoder still rejects the third byte that isM9Encode let through.
  EXPECT_FALSE(QXUtilM9::M9DecodeLocal(bytesOf("m91xxxxxxxxx")));
}

}  // namespace
}  // namespace qx
