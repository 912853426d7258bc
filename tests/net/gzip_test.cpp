/*
 * Checks the gzip helper by inflating its output with zlib and comparing the result with the
 * input, over inputs that fit or outgrow a first output buffer and over highly repetitive text. It
 * also checks the lines written to standard error when the log variable is set. The GzipLog
 * fixture turns logging on and starts capturing standard error before each case, so logged()
 * returns only what that case wrote.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "net/util_gzip.h"

namespace qx {
namespace {

// Inflates a whole gzip member, checking its CRC and length trailer; absent on any error.
std::optional<Bytes> gunzip(const Bytes& compressed) {
  z_stream stream{};
  // Window bits 31 (15 + 16) make zlib accept only a gzip wrapper and check its CRC and length
  // trailer.
  if (inflateInit2(&stream, 31) != Z_OK) return std::nullopt;
  Bytes out(compressed.size() * 4 + 64);
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  int code = Z_OK;
  while (code == Z_OK) {
    // Doubles the buffer whenever inflate has filled it, so an output of any size fits.
    if (stream.total_out == out.size()) out.resize(out.size() * 2);
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
    code = inflate(&stream, Z_FINISH);
    // Z_BUF_ERROR with no output space left only means the buffer was full; going round again
    // grows it instead of ending the loop.
    if (code == Z_BUF_ERROR && stream.avail_out == 0) code = Z_OK;
  }
  out.resize(stream.total_out);
  // A member cut short, or bytes left over after it, makes the result absent.
  bool whole = code == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole ? std::optional(out) : std::nullopt;
}

Bytes randomBytes(std::size_t size) {
  // A fixed seed gives the same bytes on every run.
  std::mt19937 generator(42);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
  return bytes;
}

// The developer log is standard error.
class GzipLog : public testing::Test {
 protected:
  void SetUp() override {
    setenv("KESTRIX_LOG", "1", 1);
    testing::internal::CaptureStderr();
  }
  std::string logged() { return testing::internal::GetCapturedStderr(); }
  void TearDown() override { unsetenv("KESTRIX_LOG"); }
};

TEST(QXUtilGzip, RoundTripsThroughAGzipMemberForEverySize) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "startup```=3\n";
  // Small incompressible inputs outgrow the first output buffer (input x 1.01 + 21 bytes).
  std::vector<Bytes> inputs = {Bytes{'a'}, randomBytes(100), randomBytes(150), randomBytes(1 << 20),
                               Bytes(text.begin(), text.end())};
  for (const Bytes& input : inputs) {
    auto compressed = QXUtilGzip::gzipData(input);
    ASSERT_TRUE(compressed) << input.size();
    ASSERT_GE(compressed->size(), 18u);
    EXPECT_EQ((*compressed)[0], 0x1F);  // gzip wrapper, not zlib or raw deflate
    EXPECT_EQ((*compressed)[1], 0x8B);
    EXPECT_EQ((*compressed)[2], 8);
    EXPECT_EQ(gunzip(*compressed), input) << input.size();
  }
  // The repeated line compresses to less than a twentieth of its size.
  EXPECT_LT(QXUtilGzip::gzipData(Bytes(text.begin(), text.end()))->size(), text.size() / 20);
}

TEST_F(GzipLog, EmptyInputIsAbsentAndLogged) {
  EXPECT_FALSE(QXUtilGzip::gzipData({}));
  EXPECT_EQ(logged(),
            "QXUtilGzip::gzipData: Error: Can't compress an empty or nil NSData object\n");
}

TEST_F(GzipLog, SuccessLogsBothSizes) {
  auto compressed = QXUtilGzip::gzipData(Bytes{'a', 'b', 'c'});
  std::string log = logged();
  ASSERT_TRUE(compressed);
  EXPECT_EQ(log, "QXUtilGzip::gzipData: Compressed file from 3 B to " +
                     std::to_string(compressed->size()) + " B\n");
}

}  // namespace
}  // namespace qx
