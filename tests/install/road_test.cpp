// The road of one game: downloaded from the embedded portal, installed by the core's reaction,
// reported by the registry's reload, opened, and remembered in the play history.
#include "apps/app_browser_engine.h"
#include "apps/app_history_manager.h"
#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "apps/install_pkg_engine.h"
#include "client/global_notifier.h"
#include "install_fixture.h"
#include "net/zanbo_util.h"
#include "support/portal_fixture.h"

namespace qx::test {
namespace {

using Kind = linux_host::NoticeRecord::Kind;

// Picks the first listed catalogue game that has at least one URL scheme, since the test later
// opens it by scheme. Returns nullptr when there is none.
const portal::Game* openableGame(const portal::PortalServer& server) {
  for (const auto& g : server.catalogue().games())
    if (g.listed && !g.schemes.empty()) return &g;
  return nullptr;
}

TEST(RoadTest, PortalDownloadEndsAsAnInstalledOpenableGame) {
  PortalFixture portal;
  // The sandbox is pointed at the embedded portal's base URL.
  SandboxPlatform sandbox(SandboxOptions{.portal = portal.baseUrl()});
  const portal::Game* found = openableGame(portal.server());
  ASSERT_TRUE(found) << "the catalogue has no game with a URL scheme";
  const portal::Game& game = *found;
  auto record = std::make_shared<QXDownloadRecord>();
  record->identifier.set(game.bundleId);
  record->versionString.set(game.latest().version);
  record->gameID.set(QXDownloadRecord::createGameID(game.bundleId, game.latest().version));
  record->serverGameID.set(std::to_string(game.gameId));
  record->displayName.set(game.displayName);
  record->url.set(*portal->packageUrl(game.bundleId));

  auto log = std::make_shared<EventLog>();
  // A single log receives both install reports and registry reports through the core's type mask.
  QXAppMgrCore::sharedInstance().registerDelegate(log,
                                                  QXEngineTypeInstall | QXEngineTypeAppBrowser);
  QXGlobalNotifier::startNotifier();
  QXAppMgrCore::downloadEngine().addWithDownloadRecord(record);

  auto& registry = QXAppMgrCore::appBrowserEngine();
  // Runs the sandbox until the registry lists the game and no reload is still running, with a 60
  // second limit, because download, install and reload all finish asynchronously.
  ASSERT_TRUE(
      sandbox.runUntil([&] { return registry.isInstalled(game.bundleId) && !registry.isLoading(); },
                       std::chrono::seconds(60)));
  EXPECT_GE(log->count("reload " + game.bundleId), 1u);
  auto& installer = QXAppMgrCore::installPkgEngine();
  // Compares shared pointers, so the engine must still hold the very record that was queued.
  EXPECT_EQ(installer.getPkgRecordWithGameID(record->gameID.get()), record)
      << "kept in the package list";
  EXPECT_EQ(installer.installingCount(), 0u);
  // A result of 0 is expected for the finished install.
  EXPECT_EQ(installer.lastInstallResultWithGameID(record->gameID.get()), 0);

  auto app = QXAppBrowserEngine::createAppRecordWithIdentifier(game.bundleId);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->appName, game.displayName);
  EXPECT_EQ(app->versionString, game.latest().version);
  ASSERT_TRUE(app->iconImage);
  EXPECT_EQ(app->iconImage->path.filename(), "Icon.png") << "the package's own icon";
  EXPECT_DOUBLE_EQ(app->iconImage->cornerRadius, 0.2 * app->iconImage->width);

  std::optional<bool> opened;
  // opened is checked right after this call, so the callback must already have run by the time
  // openApp returns.
  QXZanboUtil::openApp(game.bundleId, [&](bool result) { opened = result; });
  EXPECT_EQ(opened, true);
  ASSERT_EQ(sandbox.device().launches().size(), 1u);
  EXPECT_EQ(sandbox.device().launches()[0].bundleIdentifier, game.bundleId);
  // Opening adds the game to the play history, which then holds only this game.
  EXPECT_EQ(QXAppHistoryManager::sharedInstance().getList(),
            std::vector<std::string>{game.bundleId});

  // The expected status-bar text is the display name followed by the completion words. The wait
  // polls until that text appears among the notices.
  const std::string installed = game.displayName + " 安装完成";
  EXPECT_TRUE(sandbox.runUntil([&] {
    auto texts = sandbox.notices().texts(Kind::StatusBar);
    return std::find(texts.begin(), texts.end(), installed) != texts.end();
  }));
}

}  // namespace
}  // namespace qx::test
