/*
 * Runs the built kestrix as a child process on a fresh temporary home against the embedded portal,
 * with three games preinstalled on the home's virtual device. It checks two things: the category
 * listing of installed games, and the updates, ignore and upgrade commands working together.
 * Ignoring a game marks it in the updates list and keeps it out of `upgrade --all`.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/linux/virtual_device.h"
#include "support/child_process.h"
#include "support/portal_fixture.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

// The games, updates, ignore and upgrade commands against the embedded portal, with two older
// games and one current game installed on the client's virtual device.
class CliGames : public ::testing::Test {
 protected:
  // Installs straight onto the device under `home/Device` before any command runs, so the client
  // finds these games already present. An asserting failure inside the loop stops SetUp and skips
  // the test body.
  void SetUp() override {
    linux_host::VirtualDevice device(dir_ / "home" / "Device");
    for (auto [id, version] : {std::pair{"com.kestrix.games.starharbor", "1.0"},
                               {"com.kestrix.games.castlerise", "3.2"},
                               {"com.kestrix.games.moonblade", "1.1"}}) {
      // The portal builds a package for that bundle at that version. starharbor and castlerise get
      // older versions than the portal offers; moonblade gets the current one.
      auto package = portal_->packageFile(id, version);
      ASSERT_TRUE(package) << package.status().message();
      ASSERT_EQ(device.install(package->string()), 0) << id;
    }
  }
  test::ProcessResult kestrix(std::vector<std::string> args) {
    // Every call names the same home and portal, so state written by one command is seen by the
    // next.
    args.insert(args.begin(), {"--home", (dir_ / "home").string(), "--portal", portal_.baseUrl()});
    return test::runProcess(KESTRIX_CLI_PATH, args, {{"KESTRIX_NETWORK", "wifi"}});
  }

  test::PortalFixture portal_;
  test::TempDir dir_;
};

TEST_F(CliGames, GamesAreGroupedByCategoryWithTheirPages) {
  auto byCategory = kestrix({"games"});
  ASSERT_EQ(byCategory.exitCode, 0) << byCategory.err;
  // Lines under each category heading are indented by two spaces, with fields separated by two
  // spaces. The last field lists the game's pages comma-separated, and moonblade has no forum
  // page.
  EXPECT_EQ(byCategory.out,
            "角色扮演\n"
            "  com.kestrix.games.moonblade  月刃  1.1  strategy,detail\n"
            "  com.kestrix.games.starharbor  星港传说  1.0  forum,strategy,detail\n"
            "策略塔防\n"
            "  com.kestrix.games.castlerise  城堡崛起  3.2  forum,strategy,detail\n");
  auto together = kestrix({"games", "--all"});
  // With `--all` the first line is one single heading instead of a category heading.
  EXPECT_EQ(together.out.substr(0, together.out.find('\n')), "全部游戏");
}

TEST_F(CliGames, UpdatesMarkIgnoredOnesAndUpgradeDownloadsTheOffer) {
  ASSERT_EQ(kestrix({"ignore", "com.kestrix.games.castlerise"}).exitCode, 0);
  auto updates = kestrix({"updates"});
  ASSERT_EQ(updates.exitCode, 0) << updates.err;
  // starharbor 1.0 is offered 1.2 and castlerise 3.2 is offered 3.3. moonblade 1.1 does not appear
  // in these checks because it is already current.
  EXPECT_NE(updates.out.find("com.kestrix.games.starharbor  1.2  "), std::string::npos)
      << updates.out;
  EXPECT_NE(updates.out.find("com.kestrix.games.castlerise  3.3  "), std::string::npos)
      << updates.out;
  EXPECT_NE(updates.out.find("(ignored)\n"), std::string::npos) << updates.out;
  // The client's own bundle never appears among the games' updates.
  EXPECT_EQ(updates.out.find("com.kestrix.client"), std::string::npos) << updates.out;

  auto upgrade = kestrix({"upgrade", "--all"});
  ASSERT_EQ(upgrade.exitCode, 0) << upgrade.err;
  // Only starharbor is downloaded: castlerise is ignored, so `--all` skips it.
  EXPECT_EQ(upgrade.out, "com.kestrix.games.starharbor 1.2 downloaded\n");
  EXPECT_EQ(kestrix({"upgrade", "com.example.none"}).exitCode, 1);
  // Exit code 1 means the command failed; exit code 2 means a required argument was missing.
  EXPECT_EQ(kestrix({"ignore"}).exitCode, 2);
}

}  // namespace
}  // namespace qx
