// How installed applications become the games screen's groups: only games (a category record
// with a category id, not the client itself), one group per category in id order or all in
// "全部游戏", newest bundle first, each with the portal's flags of its game id.
#include "apps/game_groups.h"

#include <chrono>
#include <filesystem>
#include <map>

#include "apps/app_browser_engine.h"
#include "classify_fixture.h"
#include "data/cate_record_dao.h"
#include "support/temp_dir.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh engine and a bundle directory whose modification times stand for
// installation ages.
class GameGroups : public ClassifyTest {
 protected:
  void SetUp() override {
    auto& dao = QXCateRecordDao::sharedCateRecordDao();
    // Beside the prepared rows of the catalogue's games:
    ASSERT_TRUE(dao.insertWithRecord({"com.example.nocate", "", "", "1009", 0}));
    // Game id "9999" gets no flags from the portal, and the case below shows it as 0.
    ASSERT_TRUE(dao.insertWithRecord({"com.example.cate10", "10", "十号分类", "9999", 0}));
    // The client itself has a category record too, so only its identity can keep it out of the
    // groups.
    ASSERT_TRUE(
        dao.insertWithRecord({*QXAppBrowserEngine::getSelfIdentifier(), "2", "动作射击", "1", 0}));
    // Every identifier's category record is loaded into the engine before the flags are asked for.
    for (const auto& [identifier, age] : ages_) engine_->reloadAppCate(identifier);
    // The count is taken before reloadHasTypes starts a pass, so the wait cannot be met by a pass
    // that settled earlier.
    const auto before = engine_->flagPassesSettled();
    engine_->reloadHasTypes(engine_->getGameIDs());
    ASSERT_TRUE(waitForFlags(*engine_, before));
  }
  // An information map whose bundle directory was last changed `age` seconds ago.
  Value info(const std::string& identifier) {
    const fs::path bundle = bundles_.path() / identifier;
    fs::create_directories(bundle);
    // Age is subtracted from now, so a smaller age is a newer bundle: moonblade (100 s) comes
    // before starharbor (300 s) in category 1.
    fs::last_write_time(
        bundle, fs::file_time_type::clock::now() - std::chrono::seconds(ages_.at(identifier)));
    return Map{{"CFBundleIdentifier", identifier},
               {"CFBundleName", identifier},
               {"Path", bundle.string()}};
  }

  const std::map<std::string, int> ages_{
      {"com.kestrix.games.starharbor", 300}, {"com.kestrix.games.moonblade", 100},
      {"com.kestrix.games.castlerise", 200}, {"com.kestrix.games.catcafe", 400},
      {"com.example.cate10", 500},           {"com.example.nocate", 50},
      {"com.example.unknown", 60},           {*QXAppBrowserEngine::getSelfIdentifier(), 10}};
  std::shared_ptr<QXAppWrapEngine> engine_ = QXAppWrapEngine::create();
  TempDir bundles_;
};

TEST_F(GameGroups, FollowTheScreensRules) {
  struct Case {
    const char* what;
    std::vector<std::string> installed;
    bool byCategory;
    std::vector<std::string> groups;
  };
  const std::string self = *QXAppBrowserEngine::getSelfIdentifier();
  // Ids 1, 3, 5, 10 come out in numeric order. Sorted as text, "10" would come before "3".
  const Case cases[] = {
      {"categories in numeric id order, newest first, flags of the game id (none: 0)",
       {"com.kestrix.games.starharbor", "com.example.cate10", "com.kestrix.games.castlerise",
        "com.kestrix.games.moonblade", "com.kestrix.games.catcafe"},
       true,
       {"1 角色扮演: com.kestrix.games.moonblade(6) com.kestrix.games.starharbor(7)",
        "3 休闲益智: com.kestrix.games.catcafe(7)", "5 策略塔防: com.kestrix.games.castlerise(7)",
        "10 十号分类: com.example.cate10(0)"}},
      {"no category record, an empty category id and the client itself are no games",
       {self, "com.example.unknown", "com.example.nocate", "com.kestrix.games.starharbor"},
       true,
       {"1 角色扮演: com.kestrix.games.starharbor(7)"}},
      {"not grouped: every game in one group",
       {"com.kestrix.games.starharbor", self, "com.kestrix.games.castlerise", "com.example.unknown",
        "com.kestrix.games.moonblade"},
       false,
       {"-1 全部游戏: com.kestrix.games.moonblade(6) com.kestrix.games.castlerise(7) "
        "com.kestrix.games.starharbor(7)"}},
      {"no game installed: no group", {"com.example.unknown", self}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Value> apps;
    for (const auto& identifier : c.installed) apps.push_back(info(identifier));
    // info rewrites each bundle's time on every case, so the ages of ages_ hold in all cases.
    EXPECT_EQ(render(loadAllAppList(apps, *engine_, c.byCategory)), c.groups);
  }
}

// The records are empty; only the identity of each wrap matters here.
TEST(CateData, KeepsTheFirstWrapOfAnIdentifierAndDropsRemovedOnes) {
  QXCateData group(QXCateRecord{});
  auto first = QXAppRecordWrap::AppRecordWrap(std::make_shared<QXAppRecord>());
  group.add("com.a", first);
  // A second wrap under "com.a" is dropped, so the count stays at two and "com.a" keeps its first
  // wrap.
  group.add("com.a", QXAppRecordWrap::AppRecordWrap(std::make_shared<QXAppRecord>()));
  group.add("com.b", QXAppRecordWrap::AppRecordWrap(std::make_shared<QXAppRecord>()));
  ASSERT_EQ(group.count(), 2u);
  EXPECT_EQ(group.getList().front(), first);
  group.remove("com.a");
  group.add("com.a", first);  // the identifier is free again
  // A removed identifier added again goes to the end of the list, not back to its old place.
  EXPECT_EQ(group.getList().back(), first);
  EXPECT_EQ(group.count(), 2u);
}

}  // namespace
}  // namespace qx::test
