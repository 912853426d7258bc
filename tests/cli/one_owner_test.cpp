// Several kestrix processes on one home act on one live client: the first owns the home, the
// others hand it their commands. Real processes against the embedded portal, throttled so that
// transfers overlap.
#include <signal.h>

#include <memory>
#include <utility>

#include "core/atomic_file.h"
#include "core/stored_list.h"
#include "kestrix_home.h"
#include "support/ipa_builder.h"

namespace qx::test {
namespace {

// A single home with tests that start several kestrix processes on it at once. `KestrixHome`
// supplies the portal, the paths and the process helpers.
class OneOwnerTest : public KestrixHome {
 protected:
  bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  // The line of `downloads` for the game.
  std::string listed(const CatalogueGame& game) {
    auto out = kestrix({"downloads"}).out;
    // The line starts with the game id followed by two spaces. When the game is absent the result
    // is "", which contains none of the state words the tests look for.
    auto at = out.find(game.gameID() + "  ");
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
  }
  // Two throttled downloads under way: TurboDrift in the process that became the owner, then
  // IronSquad from a second process, its face.
  std::pair<std::unique_ptr<ChildProcess>, std::unique_ptr<ChildProcess>>
  ownerAndFaceDownloading() {
    // 2 << 20 is 2,097,152 bytes, and 256 << 10 is 262,144 bytes per second, so each transfer
    // takes about 8 seconds. Waiting for 64 KiB (64 << 10 bytes) of the first partial file means
    // the first process owns the home before the second starts.
    slowPackages({kTurboDrift, kIronSquad}, 2 << 20, 256 << 10);
    auto owner = spawn({"download", kTurboDrift.portalId});
    waitForPartial(kTurboDrift, 64 << 10);
    auto face = spawn({"download", kIronSquad.portalId});
    // The face's game only gets a partial file once the owner has accepted the face's command.
    waitForPartial(kIronSquad, 64 << 10);
    return {std::move(owner), std::move(face)};
  }
};

TEST_F(OneOwnerTest, TwoDownloadsFromTwoProcessesShareOneQueue) {
  auto [first, second] = ownerAndFaceDownloading();
  // A third process sees both, live.
  EXPECT_TRUE(has(listed(kTurboDrift), "  downloading  ")) << listed(kTurboDrift);
  EXPECT_TRUE(has(listed(kIronSquad), "  downloading  ")) << listed(kIronSquad);

  auto a = first->wait(), b = second->wait();
  EXPECT_EQ(a.exitCode, 0) << a.err;
  EXPECT_EQ(b.exitCode, 0) << b.err;
  // The face prints progress and the install line for its own game, even though the owner does the
  // transfer.
  EXPECT_TRUE(has(b.out, "IronSquad")) << "the face shows its own progress: " << b.out;
  EXPECT_TRUE(has(b.out, "installed " + kIronSquad.gameID())) << b.out;
  EXPECT_EQ(kestrix({"downloads"}).out, "no downloads\n");
  for (const auto& game : {kTurboDrift, kIronSquad}) {
    EXPECT_TRUE(isInstalled(game)) << game.bundle;
    // Each package is fetched exactly once across both processes.
    EXPECT_EQ(transfers(game), 1u) << game.bundle;
  }
}

TEST_F(OneOwnerTest, CancelFromAThirdProcessReachesTheRightDownload) {
  auto [first, second] = ownerAndFaceDownloading();

  // The cancel reaches the owner, which stops only TurboDrift and deletes its partial file.
  // IronSquad goes on to install.
  auto cancelled = kestrix({"cancel", kTurboDrift.gameID()});
  EXPECT_EQ(cancelled.exitCode, 0) << cancelled.err;
  EXPECT_EQ(first->wait().exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(partialFile(kTurboDrift)));
  auto b = second->wait();
  EXPECT_EQ(b.exitCode, 0) << b.err;
  EXPECT_TRUE(isInstalled(kIronSquad));
  EXPECT_FALSE(isInstalled(kTurboDrift));
}

TEST_F(OneOwnerTest, CtrlCInAFacePausesItsOwnDownloadInTheOwner) {
  auto [owner, face] = ownerAndFaceDownloading();

  ::kill(face->pid(), SIGINT);
  auto interrupted = face->wait();
  EXPECT_EQ(interrupted.exitCode, 130);
  EXPECT_TRUE(has(interrupted.err, "paused")) << interrupted.err;
  EXPECT_TRUE(has(listed(kIronSquad), "  paused  ")) << listed(kIronSquad);
  EXPECT_TRUE(has(listed(kTurboDrift), "  downloading  ")) << listed(kTurboDrift);
  // Cancelling the owner's remaining download lets the owner process finish.
  EXPECT_EQ(kestrix({"cancel", kTurboDrift.gameID()}).exitCode, 0);
  EXPECT_EQ(owner->wait().exitCode, 0);
}

TEST_F(OneOwnerTest, AFaceReportsItsOwnersDeathAndTheNextCommandRestoresTheQueue) {
  auto [owner, face] = ownerAndFaceDownloading();

  ::kill(owner->pid(), SIGKILL);
  EXPECT_EQ(owner->wait().signal, SIGKILL);
  auto reported = face->wait();
  EXPECT_EQ(reported.exitCode, 1);
  EXPECT_TRUE(has(reported.err, "the client owning this home stopped")) << reported.err;

  EXPECT_TRUE(has(listed(kTurboDrift), "  paused  ")) << listed(kTurboDrift);
  EXPECT_TRUE(has(listed(kIronSquad), "  paused  ")) << listed(kIronSquad);
  // With the throttle removed, the resume completes in this command, and the stored file matches
  // the portal's bytes.
  portal_->switches().setThrottle(0);
  auto resumed = kestrix({"resume", kIronSquad.gameID()});
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_EQ(readFile(packageFile(kIronSquad)), portalBytes(kIronSquad));
}

TEST_F(OneOwnerTest, TheSameGameAskedTwiceGivesOneTransferAndOneGoodPackage) {
  slowPackages({kTurboDrift}, 2 << 20, 256 << 10);
  auto first = spawn({"download", kTurboDrift.portalId});
  waitForPartial(kTurboDrift, 64 << 10);
  // The second request joins the running transfer and reports it instead of starting another.
  auto second = spawn({"download", kTurboDrift.portalId});
  auto a = first->wait(), b = second->wait();
  EXPECT_EQ(a.exitCode, 0) << a.err;
  EXPECT_EQ(b.exitCode, 0) << b.err;
  EXPECT_TRUE(has(b.out, "already downloading")) << b.out;
  EXPECT_EQ(readFile(packageFile(kTurboDrift)), portalBytes(kTurboDrift));
  EXPECT_EQ(transfers(kTurboDrift), 1u);
  EXPECT_TRUE(isInstalled(kTurboDrift));
}

// Checks for a copy named with the prefix `Install_` under `Library/tmp`. Passing `ec` makes a
// missing directory yield an empty iteration, which counts as no copy.
bool hasInstallCopy(const std::filesystem::path& home) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(home / "Library/tmp", ec))
    if (entry.path().filename().string().starts_with("Install_")) return true;
  return false;
}

// A process killed at each hand-off between download and installation: the next start installs
// the package without fetching it again.
TEST_F(OneOwnerTest, AKillAtAnyHandOffStillInstallsThePackageWithoutASecondTransfer) {
  // Each fail point is a step of the hand-off at which the process is killed with SIGKILL.
  for (const char* point : {"download-finished", "download-handed-off", "download-record-gone",
                            "install-copied", "install-returned"}) {
    SCOPED_TRACE(point);
    // Each point gets a fresh home, so a half-finished state from one point never reaches the
    // next.
    moveHome(point);
    // The portal is shared across all points, so transfers are counted as the difference from
    // before this point.
    const size_t before = transfers(kTurboDrift);
    auto killed = kestrix({"download", kTurboDrift.portalId}, {{"KESTRIX_FAIL_POINT", point}});
    ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
    // The next command on that home finishes the interrupted work. It leaves no download record,
    // the game installed, one transfer and no install copy.
    auto restarted = kestrix({"downloads"});
    EXPECT_EQ(restarted.exitCode, 0) << restarted.err;
    EXPECT_EQ(restarted.out, "no downloads\n");
    EXPECT_TRUE(isInstalled(kTurboDrift));
    EXPECT_EQ(transfers(kTurboDrift) - before, 1u);
    EXPECT_FALSE(hasInstallCopy(home()));
  }
}

TEST_F(OneOwnerTest, AnInstallationThatKillsTheClientIsRetriedOnceThenGivenUp) {
  const std::map<std::string, std::string> dies{{"KESTRIX_FAIL_POINT", "install-copied"}};
  ASSERT_EQ(kestrix({"download", kTurboDrift.portalId}, dies).signal, SIGKILL);
  // The restarted `downloads` command tries the installation again and dies at the same point a
  // second time.
  EXPECT_EQ(kestrix({"downloads"}, dies).signal, SIGKILL) << "retried once more";

  // The third start gives up on the installation and says so, naming the game id.
  auto gaveUp = kestrix({"downloads"});
  EXPECT_EQ(gaveUp.exitCode, 0);
  EXPECT_TRUE(has(gaveUp.err, "gave up installing")) << gaveUp.err;
  EXPECT_TRUE(has(gaveUp.err, kTurboDrift.gameID())) << gaveUp.err;
  EXPECT_FALSE(isInstalled(kTurboDrift));
  // After giving up, the package is still there to install by game id, and without the fail point
  // the install succeeds.
  auto again = kestrix({"install", kTurboDrift.gameID()});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(isInstalled(kTurboDrift));
}

// Two installations at once, of packages with the same file name: the owner installs them one
// after the other, each from its own copy.
TEST_F(OneOwnerTest, TwoInstallCommandsAtOnceInstallBothPackages) {
  // The big app carries 8 << 20 bytes (8 MiB) of data. Both packages are written under the same
  // file name in different directories.
  const TestApp big{.identifier = "com.example.big", .name = "Big", .dataBytes = 8 << 20};
  const TestApp small{.identifier = "com.example.small", .name = "Small"};
  for (const auto& [app, dir] : {std::pair{big, "big"}, std::pair{small, "small"}}) {
    std::filesystem::create_directories(dir_ / dir);
    ASSERT_TRUE(writeApp(dir_ / dir / "game.ipa", app));
  }
  auto first = spawn({"install", (dir_ / "big/game.ipa").string()});
  auto second = spawn({"install", (dir_ / "small/game.ipa").string()});
  auto a = first->wait(), b = second->wait();
  EXPECT_EQ(a.exitCode, 0) << a.err;
  EXPECT_EQ(b.exitCode, 0) << b.err;
  auto apps = kestrix({"apps"}).out;
  EXPECT_TRUE(has(apps, "com.example.big\t")) << apps;
  EXPECT_TRUE(has(apps, "com.example.small\t")) << apps;
}

// Commands that change one stored list at once each keep their change: one process writes it.
TEST_F(OneOwnerTest, IgnoreCommandsRunAtOnceEachKeepTheirEntry) {
  // Eight `ignore` commands start at once, each with a different bundle.
  std::vector<std::unique_ptr<ChildProcess>> commands;
  for (int i = 0; i < 8; ++i)
    commands.push_back(spawn({"ignore", "com.example.app" + std::to_string(i)}));
  for (auto& command : commands) EXPECT_EQ(command->wait().exitCode, 0);
  auto stored = readStoredValue(home() / "Documents/UpdateIgnore.cfg");
  ASSERT_TRUE(stored.isOk()) << stored.status().message();
  // All eight entries are stored, so no concurrent command overwrote another's change.
  EXPECT_EQ(stored->array().size(), 8u);
}

}  // namespace
}  // namespace qx::test
