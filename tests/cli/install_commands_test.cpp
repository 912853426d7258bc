// kestrix download, install, apps, open, history and uninstall as separate processes over one
// home: a game goes from the portal onto the device and off it again.
#include <gtest/gtest.h>

#include <fstream>

#include "support/child_process.h"
#include "support/portal_fixture.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

// The game's bundle identifier, as listed by `apps` and used by `open` and `uninstall`.
constexpr const char* kBundle = "com.kestrix.games.turbodrift";
// Bundle and version joined by an underscore: the name `install` accepts from the package list.
constexpr const char* kGameID = "com.kestrix.games.turbodrift_1.7";

class InstallCommandsTest : public ::testing::Test {
 protected:
  test::ProcessResult kestrix(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", (dir_ / "home").string(), "--portal", portal_.baseUrl()});
    return test::runProcess(KESTRIX_CLI_PATH, args, {{"KESTRIX_NETWORK", "wifi"}});
  }
  // Matches the bundle followed by a tab, so a longer bundle sharing the same prefix is not
  // counted.
  bool listed(const std::string& identifier) {
    auto apps = kestrix({"apps"});
    EXPECT_EQ(apps.exitCode, 0) << apps.err;
    return apps.out.find(identifier + "\t") != std::string::npos;
  }

  test::TempDir dir_;
  test::PortalFixture portal_;
};

TEST_F(InstallCommandsTest, DownloadInstallsAndTheGameCanBeOpenedListedAndRemoved) {
  // 1013 is the portal id of this game; downloading it also installs it.
  auto downloaded = kestrix({"download", "1013"});
  ASSERT_EQ(downloaded.exitCode, 0) << downloaded.err;
  EXPECT_NE(downloaded.out.find(std::string("installed ") + kGameID), std::string::npos)
      << downloaded.out;
  // The completion notice goes to standard error, while the `installed` line goes to standard
  // output.
  EXPECT_NE(downloaded.err.find("安装完成"), std::string::npos) << downloaded.err;

  auto apps = kestrix({"apps"});
  EXPECT_NE(apps.out.find(std::string(kBundle) + "\t"), std::string::npos) << apps.out;
  // The apps listing is tab-separated, with the version in its own column.
  EXPECT_NE(apps.out.find("\t1.7\t"), std::string::npos) << apps.out;

  auto opened = kestrix({"open", kBundle});
  EXPECT_EQ(opened.exitCode, 0) << opened.err;
  // After one `open`, the history holds exactly that bundle.
  EXPECT_EQ(kestrix({"history"}).out, std::string(kBundle) + "\n");
  EXPECT_EQ(kestrix({"open", "com.example.absent"}).exitCode, 1);

  EXPECT_EQ(kestrix({"uninstall", kBundle}).exitCode, 0);
  EXPECT_FALSE(listed(kBundle));
  // A second uninstall of the same bundle fails, because it is no longer installed.
  EXPECT_EQ(kestrix({"uninstall", kBundle}).exitCode, 1);

  // Uninstalling left the downloaded package in place, so it can be installed again by game id
  // without a new download.
  auto again = kestrix({"install", kGameID});  // from the package list
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(listed(kBundle));
}

TEST_F(InstallCommandsTest, RefusedAndMissingPackagesFail) {
  const auto bad = dir_ / "broken.ipa";
  // The file begins with a zip local-header signature but is not a valid archive.
  std::ofstream(bad) << "PK\x03\x04 not really a zip";
  auto refused = kestrix({"install", bad.string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("refused the package"), std::string::npos) << refused.err;
  // The device's refusal code and reason are passed through in the error text.
  EXPECT_NE(refused.err.find("(code -2): not a zip archive"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("安装完成"), std::string::npos) << refused.err;

  // A missing file and an unknown game id both fail with exit code 1. Giving no argument at all is
  // a usage error, exit code 2.
  EXPECT_EQ(kestrix({"install", (dir_ / "absent.ipa").string()}).exitCode, 1);
  EXPECT_EQ(kestrix({"install", "com.example.never_1.0"}).exitCode, 1);
  EXPECT_EQ(kestrix({"install"}).exitCode, 2);
}

}  // namespace
}  // namespace qx
