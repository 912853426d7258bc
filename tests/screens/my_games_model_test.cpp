// The my-games grid: rows of four, the drop-down texts and its fallback, the menu's enabling,
// removal by identifier from every group, and the uninstall notice only once it is reported.
#include "screens/my_games_model.h"

#include "apps/game_groups.h"
#include "screens_fixture.h"

namespace qx::test {
namespace {

using Kind = linux_host::NoticeRecord::Kind;

struct Game {
  std::string identifier;
  std::string cateID;
  std::uint32_t flags = 0;
};

// The app name "Name <identifier>" appears in the uninstall notice, the category name is
// "cate<cateID>", and the appID "g-<identifier>" appears in records and the forum address. Later
// games get later creation dates.
QXAppRecordWrapPtr wrapOf(const Game& game, double created) {
  auto app = std::make_shared<QXAppRecord>();
  app->identifier = game.identifier;
  app->appName = "Name " + game.identifier;
  app->createDate = Date{created};
  auto wrap = QXAppRecordWrap::AppRecordWrap(app);
  QXCateRecord cate;
  cate.identifier = game.identifier;
  cate.cateID = game.cateID;
  cate.cateName = "cate" + game.cateID;
  cate.appID = "g-" + game.identifier;
  wrap->cateRecord = cate;
  wrap->setAppHasFlags(game.flags);
  return wrap;
}

// The all-games group and one group per category, as the main window builds them.
MyGamesModel::Groups groupsOf(const std::vector<Game>& games) {
  // The all-games group comes first, then one group per category in `std::map` key order. Each
  // game is added to both.
  MyGamesModel::Groups groups;
  std::map<std::string, std::shared_ptr<QXCateData>> byCate;
  QXCateRecord all;
  all.cateID = kAllGamesCateID;
  all.cateName = kAllGamesCateName;
  groups.push_back(std::make_shared<QXCateData>(all));
  double created = 1;
  for (const Game& game : games) {
    auto wrap = wrapOf(game, created++);
    groups.front()->add(game.identifier, wrap);
    auto& group = byCate[game.cateID];
    // A category's group is made from the first game in it.
    if (!group) group = std::make_shared<QXCateData>(*wrap->cateRecord);
    group->add(game.identifier, wrap);
  }
  for (auto& entry : byCate) groups.push_back(entry.second);
  return groups;
}

std::vector<Game> games(size_t count, const std::string& cateID) {
  std::vector<Game> list;
  // Identifiers com.g0, com.g1, and so on, all in one category.
  for (size_t i = 0; i < count; ++i) list.push_back({"com.g" + std::to_string(i), cateID});
  return list;
}

TEST(MyGamesModelTest, RowsOfFourAndTheDropDown) {
  SandboxPlatform sandbox;
  struct Case {
    size_t games;
    std::vector<size_t> rowSizes;
    std::string text;
  } cases[] = {
      {0, {}, "全部游戏(0)"},
      {8, {4, 4}, "全部游戏(8)"},
      {9, {4, 4, 1}, "全部游戏(9)"},
  };
  for (const Case& c : cases) {
    MyGamesModel model;
    model.setGroups(groupsOf(games(c.games, "5")));
    std::vector<size_t> sizes;
    for (const auto& row : model.rows()) sizes.push_back(row.size());
    EXPECT_EQ(sizes, c.rowSizes);
    EXPECT_EQ(model.comboText(), c.text);
    EXPECT_EQ(model.emptyShown(), c.games == 0);
  }
  MyGamesModel model;
  model.setGroups(groupsOf({{"a", "1"}, {"b", "2"}, {"c", "2"}}));
  // Each drop-down text is the group name with its count.
  EXPECT_EQ(model.comboTexts(), (std::vector<std::string>{"全部游戏(3)", "cate1(1)", "cate2(2)"}));
  // Index 2 is cate2, holding b and c. c was created later, so it comes first.
  model.chooseGroup(2);
  EXPECT_EQ(model.rows().at(0).at(0)->identifier(), "c") << "newest first";
  EXPECT_EQ(recorded("btn_mg_classifyview```"), 1);
  // After only two groups remain, the chosen index 2 is past the end, so the choice falls back to
  // 0.
  model.setGroups(groupsOf({{"a", "1"}}));
  EXPECT_EQ(model.chosen(), 0u) << "a choice beyond the groups falls back to all games";
}

TEST(MyGamesModelTest, DeletingRemovesFromEveryGroupAndKeepsTheAllGamesGroup) {
  SandboxPlatform sandbox;
  MyGamesModel model;
  model.setGroups(groupsOf({{"a", "1"}, {"b", "2"}, {"c", "2"}}));
  model.chooseGroup(2);
  // Removing a empties cate1, which goes. cate2 moves to index 1 and stays chosen.
  model.deleteItem("a");
  EXPECT_EQ(model.comboTexts(), (std::vector<std::string>{"全部游戏(2)", "cate2(2)"}));
  EXPECT_EQ(model.chosen(), 1u) << "the chosen group stays chosen";
  model.deleteItem("b");
  model.deleteItem("c");
  // Once b and c are gone, cate2 goes too and the choice returns to all games. That group stays,
  // with a count of 0.
  EXPECT_EQ(model.chosen(), 0u) << "a chosen group that goes falls back to all games";
  EXPECT_EQ(model.comboTexts(), (std::vector<std::string>{"全部游戏(0)"}));
  EXPECT_TRUE(model.emptyShown());
}

TEST(MyGamesModelTest, MenuEnablingFollowsTheFlags) {
  SandboxPlatform sandbox;
  MyGamesModel model;
  using W = QXAppRecordWrap;
  model.setGroups(groupsOf(
      {{"a", "1", W::kHasForum | W::kHasStrategy | W::kHasDetail}, {"b", "1", W::kHasForum}}));
  auto full = model.openMenu("a");
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->strategyEnabled && full->forumEnabled && full->detailsEnabled);
  auto forumOnly = model.openMenu("b");
  EXPECT_FALSE(forumOnly->strategyEnabled || forumOnly->detailsEnabled);
  EXPECT_TRUE(forumOnly->forumEnabled);
  // The forum link is built for the game whose menu was opened last, here b, and carries its
  // appID.
  auto forum = model.forum();
  ASSERT_TRUE(forum);
  EXPECT_NE(forum->address.find("/tclient/gobbs.html?"), std::string::npos);
  EXPECT_NE(forum->address.find("gid=g-b"), std::string::npos);
  EXPECT_EQ(recorded("btn_mg_click`g-b`3`"), 1);
  EXPECT_EQ(recorded("btn_mg_bbs`g-b`3`"), 1);
}

TEST(MyGamesModelTest, UninstallNoticeWaitsForTheRemoval) {
  SandboxPlatform sandbox;
  MyGamesModel model;
  model.setGroups(groupsOf({{"a", "1"}, {"b", "1"}}));
  model.openMenu("a");
  // Uninstalling raises an alert first. Answering it closes the menu, but no notice shows until
  // the removal is reported.
  model.uninstall();
  ASSERT_TRUE(sandbox.runUntil([&] { return sandbox.notices().pendingAlerts() == 1; }));
  ASSERT_TRUE(sandbox.notices().answerAlert(false));
  ASSERT_TRUE(sandbox.runUntil([&] { return !model.menu(); }));
  EXPECT_TRUE(sandbox.notices().texts(Kind::Ok).empty()) << "nothing is removed yet";
  // The reported removal shows the notice with the app name and drops a from its groups.
  model.onUnInstallComplete("a");
  EXPECT_TRUE(noticeShows(sandbox, Kind::Ok, "Name a 卸载成功"));
  EXPECT_EQ(model.comboTexts(), (std::vector<std::string>{"全部游戏(1)", "cate1(1)"}));
  EXPECT_EQ(recorded("btn_mg_uninstall`g-a`3`"), 1);
}

TEST(MyGamesModelTest, BarItemsAreCounted) {
  SandboxPlatform sandbox;
  MyGamesModel model;
  // Four choices give three records, and item 0 stays chosen, so the last choice, 3, is expected
  // to change neither.
  for (int item : {1, 2, 0, 3}) model.chooseBarItem(item);
  EXPECT_EQ(model.barItem(), 0);
  EXPECT_EQ(recorded("tab_mygame`ksj``"), 1);
  EXPECT_EQ(recorded("tab_mygame`sc``"), 1);
  EXPECT_EQ(recorded("tab_mygame`yx``"), 1);
}

}  // namespace
}  // namespace qx::test
