// The downloaded list, the update page and the favourites page: texts, enabling, notices and
// records out of the state they are given.
#include <fstream>

#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "apps/install_pkg_engine.h"
#include "apps/update_ignore_manager.h"
#include "core/setting_keys.h"
#include "personal/favorite_manager.h"
#include "screens/downloaded_model.h"
#include "screens/favorites_model.h"
#include "screens/updates_model.h"
#include "screens_fixture.h"

namespace qx::test {
namespace {

using Kind = linux_host::NoticeRecord::Kind;

// Identifier com.<name>, game id com.<name>_2.0, server id s<name>, and a url to a closed local
// port. The default 3 << 20 bytes shows as 3.0M.
QXDownloadRecordPtr record(const std::string& name, std::uint64_t bytes = 3 << 20) {
  auto r = std::make_shared<QXDownloadRecord>();
  r->identifier.set("com." + name);
  r->versionString.set("2.0");
  r->gameID.set("com." + name + "_2.0");
  r->serverGameID.set("s" + name);
  r->displayName.set(name);
  r->url.set("http://127.0.0.1:9/" + name + ".ipa");
  r->contentLenth = bytes;
  return r;
}

// Creates the parent directories first, since the download directory may not exist in a fresh
// sandbox.
std::filesystem::path writeFile(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "package";
  return path;
}

TEST(DownloadedModelTest, StatusInstallAndDeleteOfTheMarkedPackages) {
  SandboxPlatform sandbox;
  auto a = record("a"), b = record("b"), c = record("c");
  // b's file lies inside the download directory and c's outside it. The delete check shows only
  // the first is removed.
  auto inside = writeFile(QXDownloadEngine::getDownloadDir() / "b" / "b.ipa");
  auto outside = writeFile(sandbox.root() / "elsewhere.ipa");
  b->downloadPath.set(inside.string());
  c->downloadPath.set(outside.string());
  a->isInstalling = true;
  // The three records go straight into the install engine's package list, with no download.
  for (auto& r : {a, b, c}) QXAppMgrCore::installPkgEngine().addPkgRecord(r);
  DownloadedModel model;
  model.reload();
  std::vector<std::pair<std::string, bool>> rows;
  for (const auto& row : model.rows()) rows.emplace_back(row.status, row.installShown);
  // The installing package a is the third row, with its install button hidden.
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, bool>>{
                      {"下载完成", true}, {"下载完成", true}, {"正在安装", false}}));

  model.setEditing(true);
  model.selectAll(true);
  EXPECT_FALSE(model.marks().isMarked(*a->gameID.get())) << "being installed";
  bool done = false;
  // Delete drops the two marked rows at once, leaving only a, before the callback reports done.
  model.deleteMarked([&] { done = true; });
  EXPECT_EQ(model.rows().size(), 1u);
  ASSERT_TRUE(sandbox.runUntil([&] { return done; }));
  // Only a, which select all skipped, is left in the package list.
  EXPECT_EQ(QXAppMgrCore::installPkgEngine().pkgCount(), 1u);
  EXPECT_FALSE(std::filesystem::exists(inside));
  EXPECT_TRUE(std::filesystem::exists(outside)) << "only files of the download directory go";
  EXPECT_TRUE(noticeShows(sandbox, Kind::StatusBar, "删除成功"));
  EXPECT_EQ(recorded("btn_dm_delete`yxz``"), 1);
}

TEST(UpdatesModelTest, RowsIgnoreListAndUpgradeChecks) {
  SandboxPlatform sandbox;
  // a is 5 << 20 bytes, shown as 5.0M.
  auto a = record("a", 5 << 20), b = record("b");
  // b and com.gone are on the ignore list, so only a makes an upgrade row. No ignored row is
  // listed either.
  QXUpdateIgnoreManager::sharedInstance().addApp("com.b");
  QXUpdateIgnoreManager::sharedInstance().addApp("com.gone");
  UpdatesModel model;
  model.apply({a, b});
  ASSERT_EQ(model.upgradeRows().size(), 1u);
  auto row = model.upgradeRows()[0];
  EXPECT_EQ(row.size, "5.0M");
  EXPECT_EQ(row.newVersion, "V2.0");
  EXPECT_TRUE(row.upgradeEnabled);
  EXPECT_TRUE(model.ignoredRows().empty()) << "ignored games not installed are not listed";
  EXPECT_TRUE(model.upgradeAllShown());

  setNetwork("none");
  // Without network, upgrade all shows the notice and starts nothing.
  model.upgradeAll();
  EXPECT_TRUE(noticeShows(sandbox, Kind::StatusBar, "无网络连接"));
  setNetwork("mobile");
  platform().settings->set(settings::kNotWifiRemind, true);
  model.upgrade(*a->gameID.get());
  model.upgradeAll();
  // On a mobile network with the reminder on, one upgrade and upgrade all each raise an alert, and
  // no download is queued.
  EXPECT_EQ(sandbox.notices().pendingAlerts(), 2u) << "one upgrade and all ask alike";
  EXPECT_EQ(QXAppMgrCore::downloadEngine().getDownloadCount(), 0u);

  // Ignoring a removes it from the upgrades on the next apply, and the upgrade-all button goes.
  model.setIgnored(*a->gameID.get(), true);
  model.apply({a, b});
  EXPECT_EQ(model.upgradeCount(), 0u);
  EXPECT_FALSE(model.upgradeAllShown());
  model.setIgnored(*a->gameID.get(), false);  // no longer listed: nothing happens
  // Unignoring takes the identifier com.a, not the game id. After it, a is an upgrade again.
  model.unignore("com.a");
  model.apply({a, b});
  EXPECT_EQ(model.upgradeCount(), 1u);
  EXPECT_EQ(recorded("btn_mg_ignore`sa`3`"), 1);
  EXPECT_EQ(recorded("btn_mg_unignore```"), 1);
  EXPECT_EQ(recorded("btn_mg_upgrade`sa`3`"), 1);
  // Upgrade all is recorded twice: once without network, once on mobile.
  EXPECT_EQ(recorded("btn_mg_upgradeall```"), 2);
}

TEST(FavoritesModelTest, ListsMarksByKeyAndRemoval) {
  SandboxPlatform sandbox;
  auto& manager = QXFavoriteManager::sharedInstance();
  // The three games are dated 0, 1 and 2, so G2 is the newest. Their records come from the helper,
  // giving 3.0M and V2.0.
  for (int i = 0; i < 3; ++i)
    manager.addGame({"http://p/" + std::to_string(i), "G" + std::to_string(i), Date{double(i)},
                     record(std::to_string(i))});
  manager.addPage({"file:///local.html", "L", Date{1}, nullptr});
  FavoritesModel model;
  model.reload();
  EXPECT_EQ(model.rows().size(), 3u);
  EXPECT_EQ(model.rows()[0].name, "G2") << "newest first";
  EXPECT_EQ(model.rows()[0].size, "3.0M");
  EXPECT_EQ(model.rows()[0].detail, "V2.0");
  // Outside editing, only the first bar button is enabled.
  EXPECT_EQ(model.bar(), (EditBarButtons{true, false, false, false}));
  model.setEditing(true);
  EXPECT_FALSE(model.marks().footBarEnabled());
  // Marks are keyed by server game id.
  model.toggleMark("s1");
  EXPECT_TRUE(model.marks().footBarEnabled());
  manager.removeGameWithServerGameID("s0");  // the list changes under the mark
  model.reload();
  // s0 went from the manager and the list was reloaded, so removing the marked s1 leaves only G2.
  model.removeMarked();
  std::vector<std::string> left;
  for (const auto& row : model.rows()) left.push_back(row.name);
  EXPECT_EQ(left, std::vector<std::string>{"G2"});
  EXPECT_TRUE(noticeShows(sandbox, Kind::Ok, "取消成功"));

  model.chooseSegment(FavoritesModel::Pages);
  // The pages segment lists the single local page, whose address is checked to open locally.
  EXPECT_TRUE(FavoritesModel::opensLocally(model.rows().at(0).detail));
  manager.removeAllPages();
  model.reload();
  EXPECT_EQ(model.emptyText(), FavoritesModel::kEmptyPages);
  // With no pages, the empty text shows and every bar button is off.
  EXPECT_EQ(model.bar(), EditBarButtons{});
  EXPECT_EQ(recorded("btn_mg_edit`yx``"), 1);
  EXPECT_EQ(recorded("btn_mg_cancel`yx``"), 1);
  EXPECT_EQ(recorded("tab_mygame`sc`shq`"), 1);
}

}  // namespace
}  // namespace qx::test
