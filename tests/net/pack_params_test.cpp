/*
 * Tests for the pack-parameter file, in which each line is the base64 of an m9 envelope made with
 * the request key and decoding to one key=value pair. parsePackParams skips every line that does
 * not yield exactly one pair, and a later key replaces an earlier one. QXPackParams reads
 * QXGameConfig.ini from the installed platform's bundle directory the first time it is asked and
 * keeps the table for the life of the Services object, even when the file was missing. The fixture
 * points the bundle at a temporary directory, and the last test uses the bundle the build
 * produced.
 */
#include "net/pack_params.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/util_coding.h"
#include "core/services.h"
#include "net/util_m9.h"
#include "platform/platform.h"
#include "support/sandbox_platform.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

// The encoder's optional result is dereferenced, so these tests assume that encoding a line cannot
// fail.
std::string line(std::string_view keyValue) { return *encodePackParamLine(keyValue); }

// This builds a line in the same format but under any key, which gives a line that is well formed
// yet decodes only under that key.
std::string lineWithKey(std::string_view keyValue, std::string_view key) {
  Bytes plain(keyValue.begin(), keyValue.end());
  Bytes envelope(m9encode_size(plain.size()));
  std::size_t capacity = envelope.size();
  EXPECT_EQ(m9_encode(kM9Version, std::string(key).c_str(), plain.data(), plain.size(),
                      envelope.data(), &capacity),
            0);
  return QXUtilCoding::base64Encode(envelope);
}

TEST(PackParamsFile, LinesDecodeToTheirKeyValuePair) {
  // Base64 of the hand-worked envelope of "channelId=KD_18" (salt 0x01020304, request key).
  EXPECT_EQ(parsePackParams("bTkwBQECAwQNoAj1cuIqT8ER1UGK7x+PBg=="),
            (PackParams{{"channelId", "KD_18"}}));
  EXPECT_EQ(parsePackParams(line("channelId=KD_77") + "\n" + line("other=x") + "\n"),
            (PackParams{{"channelId", "KD_77"}, {"other", "x"}}));
}

TEST(PackParamsFile, SkipsEveryLineThatIsNotExactlyOneKeyValue) {
  std::string text = line("a=1") + "\n" +                        // kept
                     "\n" +                                      // empty
                     "not base64 of an envelope\n" +             // undecodable
                     lineWithKey("b=2", kM9DefaultKey) + "\n" +  // another key
                     line("no equals sign") + "\n" +             //
                     line("c=3=4") + "\n" +                      // more than one "="
                     line("d=\xC3") + "\n" +                     // not UTF-8
                     line("e=") + "\r\n" +                       // empty value, CRLF line end
                     line("a=5");  // a later key replaces, no final newline
  // Only a=5 and e survive: the second a replaces the first, and the CRLF ending leaves e with an
  // empty value.
  EXPECT_EQ(parsePackParams(text), (PackParams{{"a", "5"}, {"e", ""}}));
}

class QXPackParamsTest : public testing::Test {
 protected:
  void writeConfig(const std::string& text) {
    std::ofstream(bundle / "QXGameConfig.ini", std::ios::binary) << text;
  }
  // The platform is installed before any read, so the first lookup in each test finds
  // QXGameConfig.ini in the temporary bundle.
  void SetUp() override {
    Platform p;
    p.bundleDir = bundle.path();
    installPlatform(std::move(p));
  }
  test::TempDir bundle;
  Services services;  // the table is read once per Services
};

TEST_F(QXPackParamsTest, ReadsTheBundleOnceAndKeepsTheTable) {
  writeConfig(line("channelId=KD_77") + "\n" + line("extra=yes") + "\n");
  EXPECT_EQ(QXPackParams::packChannelId(), "KD_77");
  EXPECT_EQ(QXPackParams::getPackParamWithKey("extra"), "yes");
  EXPECT_EQ(QXPackParams::getPackParamWithKey("missing"), std::nullopt);
  // This rewrite is ignored because the table was filled by the first call, before it.
  writeConfig(line("channelId=KD_99"));
  EXPECT_EQ(QXPackParams::packChannelId(), "KD_77");
}

TEST_F(QXPackParamsTest, EmptyChannelFallsBackToTheDefault) {
  // The empty value is stored as it stands, but packChannelId treats an empty channel as missing
  // and returns KD_18.
  writeConfig(line("channelId="));
  EXPECT_EQ(QXPackParams::getPackParamWithKey("channelId"), "");
  EXPECT_EQ(QXPackParams::packChannelId(), "KD_18");
}

TEST_F(QXPackParamsTest, MissingFileLeavesTheTableEmptyForGood) {
  EXPECT_TRUE(QXPackParams::packParamsDictionary().empty());
  EXPECT_EQ(QXPackParams::packChannelId(), "KD_18");
  // The file appears only after the first read has found nothing, and the empty table is kept.
  writeConfig(line("channelId=KD_77"));
  EXPECT_EQ(QXPackParams::packChannelId(), "KD_18");
}

// The file that the build packs into the bundle from resources/QXGameConfig.txt.
TEST(QXPackParamsBuiltBundle, CarriesTheDefaultChannel) {
  test::SandboxPlatform sandbox;
  EXPECT_EQ(QXPackParams::packParamsDictionary(), (PackParams{{"channelId", "KD_18"}}));
  EXPECT_EQ(QXPackParams::packChannelId(), "KD_18");
}

}  // namespace
}  // namespace qx
