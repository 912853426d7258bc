// The keyword screen against the embedded portal, with the pause measured on the platform clock,
// and the settings screen's switches and cache clearing.
#include "core/setting_keys.h"
#include "personal/search_history_manager.h"
#include "screens/guide_model.h"
#include "screens/search_model.h"
#include "screens/settings_model.h"
#include "screens_fixture.h"
#include "support/portal_fixture.h"

namespace qx::test {
namespace {

using Kind = linux_host::NoticeRecord::Kind;
using Words = std::vector<std::string>;

// Every search model in these tests reads and writes this one shared history, so a test adds its
// words here before it creates the model that should see them.
QXSearchHistoryManager& history() { return QXSearchHistoryManager::sharedSearchHistoryManager(); }

class SearchModelTest : public ::testing::Test {
 protected:
  // Each suggestion request the model sends reaches the embedded portal as a request for this
  // path, so the count is the number of requests asked so far.
  size_t asked() { return portal_->inbox().count("/autocomplete.html"); }
  // A few ticks pass on the main queue without the platform clock moving.
  void idleTicks() {
    // The predicate turns true on its 51st call, so the loop always ends after a bounded number of
    // polls: queued work gets a chance to run, but no timer that needs the clock to move can fire.
    int polls = 0;
    sandbox_.runUntil([&] { return ++polls > 50; });
  }

  // Declared before sandbox_ because members are built in declaration order, and the sandbox's
  // options read this portal's base URL.
  PortalFixture portal_;
  SandboxPlatform sandbox_{{.portal = portal_.baseUrl()}};
};

// Trace with the half-second pause: at 0.3 s nothing is asked; the second keystroke restarts the
// pause, so at 0.6 s only 0.3 s have passed since it; at 0.9 s 0.6 s have passed, which is over
// 0.5 s, and exactly one request goes out.
TEST_F(SearchModelTest, SuggestionsAfterHalfASecondOnlyOnACacheMiss) {
  SearchModel model;
  model.focus();
  model.setText("月");
  EXPECT_TRUE(model.requestPending());
  sandbox_.clock().advance(0.3);
  idleTicks();
  EXPECT_EQ(asked(), 0u) << "typing has not paused long enough";
  model.setText("月");  // a keystroke starts the pause again
  sandbox_.clock().advance(0.3);
  idleTicks();
  EXPECT_EQ(asked(), 0u);
  sandbox_.clock().advance(0.3);
  ASSERT_TRUE(sandbox_.runUntil([&] { return model.shown() == Words{"月刃"}; }));
  EXPECT_EQ(asked(), 1u);

  // Emptying the text and typing the same word again hits the cache: the suggestion shows at once,
  // nothing is pending, and a further second sends no second request.
  model.setText("");
  model.setText("月");
  EXPECT_FALSE(model.requestPending()) << "the cache knows the word";
  EXPECT_EQ(model.shown(), Words{"月刃"});
  sandbox_.clock().advance(1);
  idleTicks();
  EXPECT_EQ(asked(), 1u);
}

// The answer for "月" comes back after the text became "x", so the model must drop it and keep
// showing what the history matches for "x".
TEST_F(SearchModelTest, AnAnswerForAWordNoLongerTypedIsNotShown) {
  history().addSearchWord("xyz");
  SearchModel model;
  model.focus();
  model.setText("月");
  sandbox_.clock().advance(0.6);
  ASSERT_TRUE(sandbox_.runUntil([&] { return asked() == 1; }));
  model.setText("x");
  // Waits until the portal has answered the request for "月"; the idle ticks after it let that late
  // answer reach the model before the check.
  ASSERT_TRUE(
      sandbox_.runUntil([&] { return portal_->inbox().last("/autocomplete.html")->status; }));
  idleTicks();
  EXPECT_EQ(model.shown(), Words{"xyz"}) << "still the history's match for the typed text";
}

// With 25 words stored, the recent list is cut to kRecentCount with the newest word first; a typed
// "W2" matches w2 and w20 to w24 whatever the case, six words in all.
TEST_F(SearchModelTest, RecentListClearRowAndSearching) {
  for (int i = 0; i < 25; ++i) history().addSearchWord("w" + std::to_string(i));
  SearchModel model;
  model.focus();
  EXPECT_EQ(model.shown().size(), SearchModel::kRecentCount);
  EXPECT_EQ(model.shown().front(), "w24");
  EXPECT_TRUE(model.clearRowShown());
  model.setText("W2");
  EXPECT_FALSE(model.clearRowShown());
  EXPECT_EQ(model.shown().size(), 6u) << "w2 and w20..w24, ignoring case";

  model.setText("");
  // An empty search is refused and raises an alert; answering it leaves no alert pending, so the
  // later wait for exactly one alert sees only the one clearHistory raises.
  EXPECT_FALSE(model.submit());
  ASSERT_TRUE(sandbox_.runUntil([&] { return sandbox_.notices().pendingAlerts() == 1; }));
  sandbox_.notices().answerAlert(false);

  // The chosen word goes into the history straight away, but its search record is written only
  // when resultsAddress builds the result page address, as the counts before and after show.
  ASSERT_EQ(model.choose("星港"), "星港");
  EXPECT_EQ(history().getSearchList().front(), "星港") << "stored before the page loads";
  EXPECT_EQ(recorded("btn_search`星港``"), 0) << "recorded when the result page loads";
  EXPECT_NE(SearchModel::resultsAddress("星港").find("srhout.html?kwds="), std::string::npos);
  EXPECT_EQ(recorded("btn_search`星港``"), 1);

  // After the alert is answered the history is empty, so empty text shows no words and no clear
  // row.
  model.clearHistory();
  ASSERT_TRUE(sandbox_.runUntil([&] { return sandbox_.notices().pendingAlerts() == 1; }));
  sandbox_.notices().answerAlert(false);
  EXPECT_TRUE(history().getSearchList().empty());
  model.setText("");
  EXPECT_TRUE(model.shown().empty());
  EXPECT_FALSE(model.clearRowShown());
}

// Each setter call writes its own on or off record, so switching wifi remind on then off gives one
// of each, and the last value set is the one read back.
TEST(SettingsModelTest, SwitchesAreStoredAndCounted) {
  SandboxPlatform sandbox;
  SettingsModel model;
  bool reachedViews = false;
  model.noImageChanged = [&](bool on) { reachedViews = on; };
  model.setNoImage(true);
  model.setWifiRemind(true);
  model.setWifiRemind(false);
  EXPECT_TRUE(SettingsModel::noImage());
  EXPECT_FALSE(SettingsModel::wifiRemind());
  EXPECT_TRUE(reachedViews);
  EXPECT_EQ(recorded("btn_setting_nopicture`on``"), 1);
  EXPECT_EQ(recorded("btn_setting_wifiremind`on``"), 1);
  EXPECT_EQ(recorded("btn_setting_wifiremind`off``"), 1);
}

// The progress notice shows while clearing; the Ok notice appears only once the platform clock has
// moved three seconds, and noticeShows runs the main queue until it arrives.
TEST(SettingsModelTest, ClearingTheCacheEmptiesTheHistoryAndTellsSoAfterThreeSeconds) {
  SandboxPlatform sandbox;
  history().addSearchWord("old");
  SettingsModel model;
  bool imagesCleared = false;
  model.clearImageCache = [&] { imagesCleared = true; };
  model.clearCache();
  ASSERT_TRUE(sandbox.runUntil([&] { return history().getSearchList().empty() && imagesCleared; }));
  EXPECT_EQ(sandbox.notices().texts(Kind::Progress), Words{"清除缓存中..."});
  EXPECT_TRUE(sandbox.notices().texts(Kind::Ok).empty());
  sandbox.clock().advance(3);
  EXPECT_TRUE(noticeShows(sandbox, Kind::Ok, "成功清除缓存"));
  EXPECT_EQ(recorded("btn_setting_clearcache```"), 1);
}

// The text file is dropped because only pictures become pages. With three pages and a width of
// 360, page 2 puts the slider at 240, which is 360 × 2 / 3; the two end() calls, on page 0 and
// then on page 2, give one guide`1 and one guide`0 record.
TEST(GuideModelTest, PicturesOnlyAndWhereItWasLeft) {
  SandboxPlatform sandbox;
  GuideModel guide({"/g/1.jpg", "/g/readme.txt", "/g/2.png", "/g/3.png"});
  EXPECT_EQ(guide.pages(), (Words{"/g/1.jpg", "/g/2.png", "/g/3.png"}));
  guide.end();
  guide.showPage(2);
  EXPECT_DOUBLE_EQ(guide.sliderX(360), 240);
  guide.end();
  EXPECT_EQ(recorded("guide`1``"), 1);
  EXPECT_EQ(recorded("guide`0``"), 1);
}

// Offset divided by width gives the page reached: 720 / 360 = 2 is the last page and 790 / 360 is
// about 2.19, past it, and both end; 700 / 360 is about 1.94 and 540 / 360 is 1.5, short of it, so
// they don't. A zero width never ends the guide.
TEST(GuideModelTest, ADragLetGoAtOrBeyondTheLastPageEndsItThere) {
  SandboxPlatform sandbox;
  struct Case {
    const char* label;
    std::size_t from;
    double offset, width;
    bool ends;
  };
  const Case cases[] = {
      {"a swipe from the middle page onto the last", 1, 720, 360, true},
      {"pulled on past the last page", 2, 790, 360, true},
      {"pulled back from the last page", 2, 700, 360, false},
      {"halfway to the last page", 1, 540, 360, false},
      {"a tap on the first page", 0, 0, 360, false},
      {"pages not laid out yet", 2, 720, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GuideModel guide({"/g/1.png", "/g/2.png", "/g/3.png"});
    guide.showPage(c.from);
    EXPECT_EQ(guide.dragEnded(c.offset, c.width), c.ends);
    // An ending drag leaves the guide on the last page, index 2; any other drag leaves it on the
    // page it started from.
    EXPECT_EQ(guide.current(), c.ends ? 2u : c.from) << "ended on the last page";
  }
  EXPECT_FALSE(GuideModel({}).dragEnded(0, 360)) << "no pages";
}

}  // namespace
}  // namespace qx::test
