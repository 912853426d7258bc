// The web browser's estimated progress and its bookmark toggle.

#include "screens/web_browser_model.h"

#include "personal/favorite_manager.h"
#include "screens/screens_fixture.h"
#include "stats/event_codes.h"

namespace qx {
namespace {

using Kind = linux_host::NoticeRecord::Kind;

// A tick before any start shows nothing. The 400 ticks that take the bar from 0.1 to 0.9 are 40
// seconds, so each tick stands for a tenth of a second; the bar then holds at 0.9.
TEST(ProgressEstimate, ClimbsFromATenthToNineTenthsInFortySecondsAndHoldsThere) {
  ProgressEstimate estimate;
  estimate.tick();
  EXPECT_FALSE(estimate.visible());
  estimate.started();
  EXPECT_TRUE(estimate.visible());
  EXPECT_DOUBLE_EQ(estimate.progress(), 0.1);
  for (int tick = 0; tick < 399; ++tick) estimate.tick();
  EXPECT_LT(estimate.progress(), 0.9);
  estimate.tick();  // 40 seconds of ticks
  EXPECT_NEAR(estimate.progress(), 0.9, 1e-9);
  for (int tick = 0; tick < 100; ++tick) estimate.tick();
  EXPECT_NEAR(estimate.progress(), 0.9, 1e-9);
  // A second start while running does not set it back.
  estimate.started();
  EXPECT_NEAR(estimate.progress(), 0.9, 1e-9);

  // A finished load keeps the bar visible until the next tick hides it.
  estimate.finished();
  EXPECT_TRUE(estimate.visible());
  estimate.tick();
  EXPECT_FALSE(estimate.visible());
}

// Unlike a second start while running, a start after ended() begins again at 0.1, because ended()
// hid the bar and set it to 0.
TEST(ProgressEstimate, AFailedOrStoppedLoadHidesTheBarAtZeroAndTheNextStartBeginsAgain) {
  ProgressEstimate estimate;
  estimate.started();
  for (int tick = 0; tick < 10; ++tick) estimate.tick();
  estimate.ended();
  EXPECT_FALSE(estimate.visible());
  EXPECT_EQ(estimate.progress(), 0);
  estimate.started();
  EXPECT_DOUBLE_EQ(estimate.progress(), 0.1);
}

// The third argument chooses between adding and removing the page. An empty title is stored as
// 未知标题, and both presses write the same event, giving a count of 2.
TEST(Bookmark, TogglesThePageInTheFavouritesWithANoticeAndARecordEachPress) {
  test::SandboxPlatform sandbox;
  auto& favorites = QXFavoriteManager::sharedInstance();
  toggleBookmark("http://forum.example/a", "", true);
  ASSERT_TRUE(favorites.hasPage("http://forum.example/a"));
  EXPECT_EQ(favorites.getPage("http://forum.example/a")->title, "未知标题");
  EXPECT_TRUE(
      test::noticeShows(sandbox, Kind::Progress, "收藏成功！请在我的游戏->收藏->书签 查看"));

  toggleBookmark("http://forum.example/a", "A", false);
  EXPECT_FALSE(favorites.hasPage("http://forum.example/a"));
  EXPECT_TRUE(test::noticeShows(sandbox, Kind::Progress, "取消成功"));
  EXPECT_EQ(test::recorded(std::string(events::kBtnCommunityCollect)), 2);
}

}  // namespace
}  // namespace qx
