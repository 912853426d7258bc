// After each reload of the installed applications the client writes "gamelist", "openfailed" and
// "applist" for what it found.
#include "client/registry_records.h"

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "screens_fixture.h"
#include "support/portal_fixture.h"

namespace qx::test {
namespace {

TEST(RegistryRecordsTest, WrittenAfterEveryReload) {
  PortalFixture portal;
  SandboxPlatform sandbox({.portal = portal.baseUrl()});
  std::vector<std::string> gameIDs;
  for (const char* bundle : {"com.kestrix.games.moonblade", "com.kestrix.games.starharbor"}) {
    auto package = portal->packageFile(bundle);
    ASSERT_TRUE(package);
    ASSERT_EQ(sandbox.device().install(package->string()), 0);
    for (const auto& game : portal->catalogue().games())
      if (game.bundleId == bundle) gameIDs.push_back(std::to_string(game.gameId));
  }
  attachRegistryRecords();
  auto gamelist = "gamelist`" + gameIDs[0] + "_" + gameIDs[1] + "`2`";
  // The client itself is listed but is no game; the sample moonblade declares no URL scheme.
  const std::string applist =
      "applist`Kestrix_com.kestrix.client_1.5|月刃_com.kestrix.games.moonblade_1.1|"
      "星港传说_com.kestrix.games.starharbor_1.2``";
  QXAppMgrCore::appBrowserEngine().reloadAllAppsAsyn();
  // The three are written one after another on the reload's thread; applist comes last.
  ASSERT_TRUE(sandbox.runUntil([&] { return recorded(applist) == 1; })) << [] {
    std::string all;
    for (const auto& [record, count] : QXLogCollect::sharedInstance().logs()) all += record + "\n";
    return all;
  }();
  EXPECT_EQ(recorded(gamelist), 1);
  EXPECT_EQ(recorded("openfailed`" + gameIDs[0] + "`1`"), 1);
  QXAppMgrCore::appBrowserEngine().reloadAllAppsAsyn();
  ASSERT_TRUE(sandbox.runUntil([&] { return recorded(applist) == 2; }));
  EXPECT_EQ(recorded(gamelist), 2);
  detachRegistryRecords();
}

}  // namespace
}  // namespace qx::test
