// My games as the user sees it: games installed on the virtual device in the grid, the menu and
// an uninstall that the device carries out, the upgrade the portal offers with its badge, and
// favourites.

#include "apps/update_ignore_manager.h"
#include "gui/screen_fixture.h"
#include "personal/favorite_manager.h"
#include "stats/log_collect.h"

namespace qx::test {
namespace {

using Kind = linux_host::NoticeRecord::Kind;

// Adds a waiter for recorded notices to the screen fixture, and holds the screen that each test
// creates once its games are installed.
class MyGamesScreenTest : public ScreenTest {
 protected:
  // Runs the loop until a notice of that kind with exactly that text is recorded, reading the
  // texts again on each pass because notices arrive later. It returns false if runUntil gives up
  // first.
  bool noticed(Kind kind, const std::string& text) {
    return runUntil([&] {
      auto texts = notices_->texts(kind);
      return std::find(texts.begin(), texts.end(), text) != texts.end();
    });
  }
  // The screen's own bar, at its foot.
  GtkWidget* bar() { return gtk_widget_get_last_child(screen_->widget()); }
  // Created by each test after its setup, so the screen reads a registry that already knows the
  // installed games.
  std::unique_ptr<gtk_host::NativeScreen> screen_;
};

TEST_F(MyGamesScreenTest, InstalledGamesFillTheGridAndAnUninstallLeavesIt) {
  // installGame waits for the registry after each package, so the screen made below starts with
  // all five games known.
  for (const auto& [identifier, version] :
       std::vector<std::pair<std::string, std::string>>{{"com.kestrix.games.starharbor", "1.2"},
                                                        {"com.kestrix.games.moonblade", "1.1"},
                                                        {"com.kestrix.games.castlerise", "3.2"},
                                                        {"com.kestrix.games.zombiewall", "2.2"},
                                                        {"com.kestrix.games.ninjadash", "1.3"}})
    installGame(identifier, version);
  screen_ = gtk_host::makeMyGamesScreen(host_);
  show(*screen_);
  GtkWidget* root = screen_->widget();
  // The screen is reloaded on every pass, so a grid built before the registry settled is rebuilt.
  // The wait ends once the first game's tile can be tapped.
  ASSERT_TRUE(runUntil([&] {
    screen_->reload();
    return tappable(root, "星港传说") != nullptr;
  }));
  // The all-games entry carries the count of installed games, five here.
  EXPECT_TRUE(shownLabel(root, "全部游戏(5)"));
  screenshot("my-games");

  // The drop-down filters by category and comes back to all games.
  GtkWidget* dropDown = find(root, [](GtkWidget* w) { return GTK_IS_MENU_BUTTON(w); });
  ASSERT_TRUE(dropDown);
  gtk_menu_button_popup(GTK_MENU_BUTTON(dropDown));
  // The category entry counting two narrows the grid. The test then expects the third game hidden
  // and the first two still shown.
  ASSERT_TRUE(tap(root, "角色扮演(2)"));
  EXPECT_TRUE(runUntil([&] { return !tappable(root, "城堡崛起"); }));
  EXPECT_TRUE(tappable(root, "星港传说") && tappable(root, "月刃"));
  gtk_menu_button_popup(GTK_MENU_BUTTON(dropDown));
  ASSERT_TRUE(tap(root, "全部游戏(5)"));
  // Choosing all games again brings back a tile that the filter had hidden.
  EXPECT_TRUE(runUntil([&] { return tappable(root, "城堡崛起") != nullptr; }));

  // Tapping a game's tile opens its menu, which must offer the uninstall entry.
  ASSERT_TRUE(tap(root, "星港传说"));
  ASSERT_TRUE(tappable(root, "卸载"));
  screenshot("my-games-menu");
  ASSERT_TRUE(tap(root, "卸载"));
  // The uninstall raises exactly one alert. The test answers it with false and then expects the
  // uninstall to go ahead.
  ASSERT_TRUE(runUntil([&] { return notices_->pendingAlerts() == 1; }));
  ASSERT_TRUE(notices_->answerAlert(false));
  EXPECT_TRUE(noticed(Kind::Ok, "星港传说 卸载成功"));
  EXPECT_TRUE(runUntil([&] { return !tappable(root, "星港传说"); }));
  EXPECT_TRUE(shownLabel(root, "全部游戏(4)"));
  // The registry no longer knows the game, so the device removed it, not only the grid.
  EXPECT_FALSE(QXAppMgrCore::appBrowserEngine().isInstalled("com.kestrix.games.starharbor"));
  auto logs = QXLogCollect::sharedInstance().logs();
  // The uninstall tap is logged under this exact key, once.
  EXPECT_EQ(logs.count("btn_mg_uninstall`1001`3`"), 1u);
}

TEST_F(MyGamesScreenTest, UpgradesShowWithTheirBadgeAndIgnoringMovesThem) {
  // The portal offers 2.2 for this game, so installing 2.0 gives one upgrade and the second game
  // gives another.
  installGame("com.kestrix.games.zombiewall", "2.0");
  installGame("com.kestrix.games.turbodrift", "1.6");
  screen_ = gtk_host::makeMyGamesScreen(host_);
  show(*screen_);
  GtkWidget* root = screen_->widget();
  ASSERT_TRUE(tap(bar(), "可升级"));
  ASSERT_TRUE(runUntil([&] { return tappable(root, "升级") != nullptr; }));
  EXPECT_TRUE(shownLabel(root, "全部升级"));
  // The row shows the offered version and then the installed one in brackets.
  EXPECT_TRUE(shownLabel(root, "V2.2  (V2.0)"));
  EXPECT_TRUE(shownLabel(bar(), "2")) << "the badge counts both upgrades";
  screenshot("my-games-updates");

  ASSERT_TRUE(tap(root, "涡轮漂移"));
  // Ignoring an upgrade takes its row off the list, drops the bar's badge from 2 to 1 and moves
  // the game to the ignored tab.
  ASSERT_TRUE(tap(root, "忽略"));
  EXPECT_TRUE(runUntil([&] { return shownLabel(bar(), "1") != nullptr; }));
  EXPECT_FALSE(shownLabel(root, "涡轮漂移"));
  ASSERT_TRUE(tap(root, "已忽略"));
  EXPECT_TRUE(runUntil([&] { return shownLabel(root, "涡轮漂移") != nullptr; }));
  // The ignore is kept in the shared ignore list, not only in the screen.
  EXPECT_TRUE(QXUpdateIgnoreManager::sharedInstance().isInlist("com.kestrix.games.turbodrift"));
}

TEST_F(MyGamesScreenTest, FavouritesListAndRemoveTheMarkedOnes) {
  auto& favourites = QXFavoriteManager::sharedInstance();
  // Builds a favourite from its address, title and creation time. Here 1, 2 and 3 give the three
  // entries distinct creation times in the order they are added.
  auto favourite = [](const std::string& url, const std::string& title, double created) {
    QXFavorite entry;
    entry.url = url;
    entry.title = title;
    entry.createDate = Date{created};
    return entry;
  };
  auto game = favourite(portal_.baseUrl() + "/detail/1001.html", "星港传说", 1);
  // The game favourite needs a download record for its version and size line: 260000 bytes is
  // expected to show as 0.2M beside V1.2.
  game.downloadRecord = std::make_shared<QXDownloadRecord>();
  game.downloadRecord->serverGameID.set("1001");
  game.downloadRecord->versionString.set("1.2");
  game.downloadRecord->contentLenth = 260000;
  game.downloadRecord->iconUrl.set(portal_.baseUrl() + "/files/icons/1001.png");
  favourites.addGame(game);
  favourites.addPage(favourite("https://example.org/guide", "新手攻略", 2));
  favourites.addPage(favourite("https://example.org/news", "活动新闻", 3));
  screen_ = gtk_host::makeMyGamesScreen(host_);
  show(*screen_);
  GtkWidget* root = screen_->widget();
  ASSERT_TRUE(tap(bar(), "收藏"));
  ASSERT_TRUE(runUntil([&] { return shownLabel(root, "V1.2  0.2M") != nullptr; }));
  screenshot("my-games-favourites");

  ASSERT_TRUE(tap(root, "书签"));
  ASSERT_TRUE(runUntil([&] { return shownLabel(root, "新手攻略") != nullptr; }));
  // Edit mode lets rows be marked: one page is marked and then taken off the favourites.
  ASSERT_TRUE(tap(root, "编辑"));
  ASSERT_TRUE(tap(root, "活动新闻"));
  ASSERT_TRUE(tap(root, "取消收藏"));
  EXPECT_TRUE(noticed(Kind::Ok, "取消成功"));
  EXPECT_TRUE(shownLabel(root, "新手攻略"));
  EXPECT_FALSE(shownLabel(root, "活动新闻"));
  // Exactly one page remains, and the game favourite is untouched by a page removal.
  EXPECT_EQ(favourites.getPagesSortMutableList().size(), 1u);
  EXPECT_EQ(favourites.getGamesSortMutableList().size(), 1u);
}

}  // namespace
}  // namespace qx::test
