/*
 * Tests writeIpa, which builds a zip package from an IpaContents description, by reading the
 * result back with readArchive and libplist. sampleContents gives the base description that each
 * test changes: Info.plist format, artwork, target size, overrides and extra entries. The checks
 * cover the bundle layout, the Info.plist keys, exact padded sizes, byte-identical output for the
 * same input, and the error for a missing directory.
 */
#include "portal/ipa_writer.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <fstream>
#include <sstream>

#include "archive_reader.h"
#include "support/temp_dir.h"

namespace qx::portal {
namespace {

IpaContents sampleContents() {
  IpaContents contents;
  contents.bundleId = "com.example.sample";
  contents.shortVersion = "1.2";
  contents.bundleVersion = "120";
  contents.displayName = "样例";
  contents.appName = "Sample";
  contents.urlSchemes = {"sample"};
  return contents;
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The string value of a top-level key of a property list of either format.
std::string plistString(const std::string& plist, const char* key) {
  plist_t root = nullptr;
  // plist_from_memory accepts both XML and binary input. On failure root stays null and an empty
  // string is returned.
  plist_from_memory(plist.data(), static_cast<uint32_t>(plist.size()), &root);
  std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
  plist_t node = root ? plist_dict_get_item(root, key) : nullptr;
  char* value = nullptr;
  if (node) plist_get_string_val(node, &value);
  std::string text = value ? value : "";
  // The value is allocated by libplist, so it is copied into text and then freed.
  free(value);
  return text;
}

class IpaWriterTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path path = dir / "Sample-1.2.ipa";
};

TEST_F(IpaWriterTest, PackageHoldsTheBundleLayoutAndItsInfoPlistInEitherFormat) {
  for (auto format : {PlistFormat::Xml, PlistFormat::Binary}) {
    IpaContents contents = sampleContents();
    contents.plistFormat = format;
    contents.withArtwork = true;
    ASSERT_TRUE(writeIpa(path, contents));
    auto entries = test::readArchive(path);
    ASSERT_TRUE(entries);
    for (const char* name :
         {"Payload/Sample.app/Info.plist", "Payload/Sample.app/Sample",
          "Payload/Sample.app/Icon.png", "Payload/Sample.app/Icon@2x.png", "iTunesArtwork"}) {
      EXPECT_TRUE(entries->count(name)) << name;
    }
    // Bytes 1 to 3 of a PNG signature spell PNG.
    EXPECT_EQ(entries->at("Payload/Sample.app/Icon.png").substr(1, 3), "PNG");
    const auto& plist = entries->at("Payload/Sample.app/Info.plist");
    // Binary property lists begin with bplist; XML ones must not.
    EXPECT_EQ(plist.rfind("bplist", 0) == 0, format == PlistFormat::Binary);
    EXPECT_EQ(plistString(plist, "CFBundleIdentifier"), "com.example.sample");
    EXPECT_EQ(plistString(plist, "CFBundleShortVersionString"), "1.2");
    EXPECT_EQ(plistString(plist, "CFBundleVersion"), "120");
    EXPECT_EQ(plistString(plist, "CFBundleDisplayName"), "样例");
    EXPECT_EQ(plistString(plist, "CFBundleExecutable"), "Sample");
  }
}

TEST_F(IpaWriterTest, ArchiveHasExactlyTheAskedSize) {
  struct Case {
    std::uint64_t size;
    bool padded;
  };
  // A size of 0 adds no assets.dat and 100 adds one, and both leave a file under 8192 bytes.
  // 300000 and 5 << 20 = 5242880 must come out at exactly that size.
  for (auto c : {Case{0, false}, Case{100, false}, Case{300000, true}, Case{5 << 20, true}}) {
    IpaContents contents = sampleContents();
    contents.size = c.size;
    ASSERT_TRUE(writeIpa(path, contents));
    auto entries = test::readArchive(path);
    ASSERT_TRUE(entries) << c.size;
    EXPECT_EQ(entries->count("Payload/Sample.app/assets.dat") == 1, c.size > 0) << c.size;
    if (c.padded) {
      EXPECT_EQ(std::filesystem::file_size(path), c.size);
    } else {
      EXPECT_LT(std::filesystem::file_size(path), 8192u) << c.size;
    }
  }
}

TEST_F(IpaWriterTest, SameSpecGivesByteIdenticalArchivesAndOtherVersionsDiffer) {
  IpaContents contents = sampleContents();
  contents.size = 200000;
  ASSERT_TRUE(writeIpa(path, contents));
  std::string first = fileBytes(path);
  // Writing the same contents again must give the same bytes, so nothing that varies between runs
  // may enter the archive.
  ASSERT_TRUE(writeIpa(dir / "again.ipa", contents));
  EXPECT_EQ(fileBytes(dir / "again.ipa"), first);
  contents.bundleVersion = "121";
  ASSERT_TRUE(writeIpa(dir / "other.ipa", contents));
  EXPECT_NE(fileBytes(dir / "other.ipa"), first);
  // No .part file may be left beside the package after writing.
  EXPECT_FALSE(std::filesystem::exists(dir / "Sample-1.2.ipa.part"));
}

TEST_F(IpaWriterTest, OverridesAndOmissionsMakeBrokenPackages) {
  IpaContents contents = sampleContents();
  // A null Value removes the key and a string replaces the default, as infoDictionary shows
  // without writing anything.
  contents.infoOverrides.set("CFBundleIdentifier", Value());
  contents.infoOverrides.set("CFBundleVersion", "9");
  Map info = infoDictionary(contents);
  EXPECT_FALSE(info.contains("CFBundleIdentifier"));
  EXPECT_EQ(info["CFBundleVersion"].asString(), "9");
  // The urlSchemes of the contents end up under CFBundleURLTypes[0].CFBundleURLSchemes[0].
  EXPECT_EQ(info["CFBundleURLTypes"].array().at(0)["CFBundleURLSchemes"].array().at(0).asString(),
            "sample");

  // Leaving out Info.plist and adding a loose file gives a broken package that still writes and
  // reads back.
  contents.withInfoPlist = false;
  contents.extraEntries = {{"Payload/Sample.app/readme.txt", "hello"}};
  ASSERT_TRUE(writeIpa(path, contents));
  auto entries = test::readArchive(path);
  ASSERT_TRUE(entries);
  EXPECT_FALSE(entries->count("Payload/Sample.app/Info.plist"));
  EXPECT_EQ(entries->at("Payload/Sample.app/readme.txt"), "hello");
}

TEST_F(IpaWriterTest, UnwritableDestinationIsAnError) {
  // The parent directory does not exist, and the error message must name it.
  auto s = writeIpa(dir / "missing" / "x.ipa", sampleContents());
  EXPECT_FALSE(s);
  EXPECT_NE(s.message().find("missing"), std::string::npos);
}

}  // namespace
}  // namespace qx::portal
