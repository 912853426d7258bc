/*
 * Checks that QXSandbox places its directories under the test platform's root and creates them,
 * and that QXUtilFile::dataPath keeps names of any shape inside Documents. Each test builds its
 * own SandboxPlatform to supply that root.
 */
#include "core/sandbox.h"

#include <gtest/gtest.h>

#include "core/util_file.h"
#include "support/sandbox_platform.h"

namespace qx {
namespace {

TEST(Sandbox, DirectoriesLieUnderTheApplicationRoot) {
  test::SandboxPlatform sandbox;
  const auto& root = sandbox.root();
  EXPECT_EQ(QXSandbox::docPath(), root / "Documents");
  EXPECT_EQ(QXSandbox::libPrefPath(), root / "Library/Preference");
  EXPECT_EQ(QXSandbox::libCachePath(), root / "Library/Caches");
  EXPECT_EQ(QXSandbox::tmpPath(), root / "Library/tmp");
  EXPECT_TRUE(std::filesystem::is_directory(QXSandbox::docPath()));
  // touch is expected to create the missing intermediate directories, here both a and b, and to
  // return the path it made.
  auto nested = QXSandbox::touch(QXSandbox::tmpPath() / "a/b");
  EXPECT_TRUE(std::filesystem::is_directory(nested));
}

TEST(UtilFile, DataPathDropsLeadingDotsAndStaysInDocuments) {
  test::SandboxPlatform sandbox;
  auto docs = sandbox.root() / "Documents";
  struct Case {
    const char* name;
    std::filesystem::path expected;
  };
  // Leading dots and slashes are stripped before joining, so "../etc" and "/abs" land inside
  // Documents, while an inner slash as in html/version is kept.
  for (const Case& c :
       {Case{"downloading.cfg", docs / "downloading.cfg"}, Case{".hidden", docs / "hidden"},
        Case{"...html", docs / "html"}, Case{"../etc", docs / "etc"}, Case{"/abs", docs / "abs"},
        Case{"html/version", docs / "html/version"}}) {
    EXPECT_EQ(QXUtilFile::dataPath(c.name), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace qx
