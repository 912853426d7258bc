// Unpacking template archives, and refusing the ones that would write outside their directory.

#include "core/util_zip.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "sync/zip_fixture.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(UtilZip, UnpacksNestedEntriesOverwritingOldFiles) {
  test::TempDir dir;
  const fs::path pages = dir / "html";
  // The files already there show that unpacking overwrites the entries it carries and leaves other
  // files alone.
  fs::create_directories(pages / "js");
  std::ofstream(pages / "js" / "app.js") << "old";
  std::ofstream(pages / "keep.txt") << "kept";
  ASSERT_TRUE(test::writeZip(
      dir / "t.zip",
      {{"version", "7\n"}, {"js/", ""}, {"js/app.js", "new"}, {"img/a/b.png", "png"}}));

  ASSERT_TRUE(QXUtilZip::unzipFile(dir / "t.zip", pages));
  EXPECT_EQ(readFile(pages / "version"), "7\n");
  EXPECT_EQ(readFile(pages / "js" / "app.js"), "new");
  EXPECT_EQ(readFile(pages / "img" / "a" / "b.png"), "png");
  EXPECT_EQ(readFile(pages / "keep.txt"), "kept");
  // No .part file may be left behind after a successful unpack.
  EXPECT_FALSE(fs::exists(pages / "js" / "app.js.part"));
}

TEST(UtilZip, RefusesEscapingArchivesWithoutTouchingAnything) {
  struct Case {
    const char* label;
    std::vector<test::ZipEntry> entries;
  };
  // Each case pairs a harmless entry with one that would land outside the page directory; a
  // refusal must leave even the harmless entry unwritten.
  const Case cases[] = {
      {"parent directory", {{"index.html", "fine"}, {"../escaped.txt", "bad"}}},
      {"nested parent directory", {{"index.html", "fine"}, {"js/../../escaped.txt", "bad"}}},
      {"absolute path", {{"index.html", "fine"}, {"/tmp/kestrix-escaped.txt", "bad"}}},
      {"backslash path", {{"index.html", "fine"}, {"..\\escaped.txt", "bad"}}},
      {"link entry", {{"index.html", "fine"}, {"outside", "/etc", true}}},
      {"through an existing link", {{"index.html", "fine"}, {"out/escaped.txt", "bad"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    const fs::path pages = dir / "html";
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(pages);
    fs::create_directories(elsewhere);
    // The link out points at elsewhere, so the last case can only escape by following a link that
    // already exists on disk.
    fs::create_directory_symlink(elsewhere, pages / "out");
    ASSERT_TRUE(test::writeZip(dir / "t.zip", c.entries));

    EXPECT_FALSE(QXUtilZip::unzipFile(dir / "t.zip", pages));
    EXPECT_FALSE(fs::exists(pages / "index.html"));
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_FALSE(fs::exists(elsewhere / "escaped.txt"));
    // This path is the target of the absolute-path case.
    EXPECT_FALSE(fs::exists("/tmp/kestrix-escaped.txt"));
  }
}

TEST(UtilZip, ReportsArchivesThatCannotBeOpened) {
  test::TempDir dir;
  std::ofstream(dir / "broken.zip") << "<html>404</html>";
  EXPECT_FALSE(QXUtilZip::unzipFile(dir / "missing.zip", dir / "html"));
  EXPECT_FALSE(QXUtilZip::unzipFile(dir / "broken.zip", dir / "html"));
  // Neither the missing file nor the non-zip file may create the target directory.
  EXPECT_FALSE(fs::exists(dir / "html"));
}

}  // namespace
}  // namespace qx
