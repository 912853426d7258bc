// The download manager as the user sees it: downloads from the embedded portal with their live
// progress, a batch from the foot bar, and a downloaded package installed onto the virtual device.

#include <regex>

#include "apps/download_engine.h"
#include "apps/install_pkg_engine.h"
#include "gui/screen_fixture.h"
#include "hosts/linux/linux_reachability.h"

namespace qx::test {
namespace {

using Kind = linux_host::NoticeRecord::Kind;

class DownloadManagerScreenTest : public ScreenTest {
 protected:
  DownloadManagerScreenTest() {
    // Every test in this fixture starts with the network override setting at "wifi".
    platform().settings->set(linux_host::kNetworkOverrideSetting, std::string("wifi"));
  }
  // A record of the game's newest package on the portal, `size` bytes long.
  QXDownloadRecordPtr record(const std::string& identifier, std::uint64_t size) {
    // The portal serves the package at the given size. The game is found in the catalogue by
    // bundle id, and the last match wins.
    portal_->setPackageSize(identifier, size);
    const portal::Game* game = nullptr;
    for (const auto& g : portal_->catalogue().games())
      if (g.bundleId == identifier) game = &g;
    EXPECT_TRUE(game) << identifier;
    auto made = std::make_shared<QXDownloadRecord>();
    made->identifier.set(identifier);
    made->versionString.set(game->latest().version);
    // The ID comes from createGameID with the latest version, so it matches the engine's naming.
    made->gameID.set(QXDownloadRecord::createGameID(identifier, game->latest().version));
    made->serverGameID.set(std::to_string(game->gameId));
    made->displayName.set(game->displayName);
    made->url.set(*portal_->packageUrl(identifier));
    made->iconUrl.set(portal_.baseUrl() + "/files/icons/" + std::to_string(game->gameId) + ".png");
    // The content length is set ahead of time to the package size.
    made->contentLenth = size;
    return made;
  }
  // A label whose text matches, on screen now.
  GtkWidget* shownMatching(const std::string& pattern) {
    // shownMatching returns the first mapped label whose whole text matches the pattern
    // (regex_match, not search).
    std::regex re(pattern);
    return find(screen_->widget(), [&](GtkWidget* w) {
      return GTK_IS_LABEL(w) && gtk_widget_get_mapped(w) &&
             std::regex_match(gtk_label_get_text(GTK_LABEL(w)), re);
    });
  }
  bool noticed(Kind kind, const std::string& text) {
    // noticed waits until a notice of that kind with exactly this text appears.
    return runUntil([&] {
      auto texts = notices_->texts(kind);
      return std::find(texts.begin(), texts.end(), text) != texts.end();
    });
  }

  std::unique_ptr<gtk_host::NativeScreen> screen_;
};

TEST_F(DownloadManagerScreenTest, LiveProgressThenAPauseOfTheMarkedDownloads) {
  // The throttle of 256 KiB/s keeps both 8 MiB downloads running while the screen is checked and
  // then paused.
  portal_->switches().setThrottle(256 * 1024);
  auto& engine = QXAppMgrCore::downloadEngine();
  auto starharbor = record("com.kestrix.games.starharbor", 8 << 20);
  auto moonblade = record("com.kestrix.games.moonblade", 8 << 20);
  engine.addWithDownloadRecord(starharbor);
  engine.addWithDownloadRecord(moonblade);
  screen_ = gtk_host::makeDownloadManagerScreen(host_);
  show(*screen_);
  GtkWidget* root = screen_->widget();
  ASSERT_TRUE(runUntil([&] { return shownLabel(root, "星港传说") && shownLabel(root, "月刃"); }));
  ASSERT_TRUE(runUntil([&] {
    // Progress reads like 1.25M/8.00M, and the speed reads like 256 KB/S.
    return shownMatching(R"(\d+\.\d\dM/8\.00M)") && shownMatching(R"(\d+ KB/S)");
  })) << "progress arrives with two decimals and a speed";
  screenshot("download-manager");

  // The screen's own buttons are tapped in order: edit, select all, then pause.
  ASSERT_TRUE(tap(root, "编辑"));
  ASSERT_TRUE(tap(root, "全选"));
  ASSERT_TRUE(tap(root, "暂停"));
  EXPECT_TRUE(noticed(Kind::StatusBar, "暂停成功"));
  // After the pause, neither record is still requesting, and every speed label is gone.
  EXPECT_TRUE(runUntil([&] { return !starharbor->isRequesting() && !moonblade->isRequesting(); }));
  EXPECT_TRUE(runUntil([&] { return !shownMatching(R"(.*KB/S)"); }));
  EXPECT_TRUE(shownLabel(root, "已暂停"));
  EXPECT_GT(starharbor->tempLenth.load(), 0u) << "a pause keeps what came";
}

TEST_F(DownloadManagerScreenTest, ADownloadedPackageInstallsOntoTheDevice) {
  auto package = record("com.kestrix.games.ninjadash", 200000);
  package->downloadPath.set(portal_->packageFile("com.kestrix.games.ninjadash")->string());
  QXAppMgrCore::installPkgEngine().addPkgRecord(package);
  screen_ = gtk_host::makeDownloadManagerScreen(host_);
  show(*screen_);
  GtkWidget* root = screen_->widget();
  // The downloading list is empty. The downloaded tab then shows the package as finished.
  EXPECT_TRUE(shownLabel(root, "没有下载的游戏，快去下载吧~"));
  ASSERT_TRUE(tap(root, "已下载"));
  ASSERT_TRUE(runUntil([&] { return shownLabel(root, "下载完成") != nullptr; }));
  screenshot("download-manager-downloaded");

  ASSERT_TRUE(tap(root, "安装"));
  // The install counts as done once the app browser engine reports the bundle as installed.
  EXPECT_TRUE(runUntil(
      [&] { return QXAppMgrCore::appBrowserEngine().isInstalled("com.kestrix.games.ninjadash"); }));
  EXPECT_TRUE(runUntil([&] { return shownLabel(root, "已安装") != nullptr; }));
}

}  // namespace
}  // namespace qx::test
