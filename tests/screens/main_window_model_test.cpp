// The main window's model: portal tabs, top pages, the more menu, page addresses and the download
// badge, with the records each writes.

#include "screens/main_window_model.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "apps/download_engine.h"
#include "apps/download_record.h"
#include "net/zanbo_util.h"
#include "stats/log_collect.h"
#include "support/sandbox_platform.h"

namespace qx {
namespace {

// Writes every view call as a short text, so a test can compare the whole sequence.
class ViewLog : public MainWindowView {
 public:
  void badgeChanged(const std::string& text) override { badges.push_back(text); }
  void loadPortalPage(PortalTab tab, const std::string& address) override {
    // The tab is written as its integer: Recommend 0, Category 1, Ranking 2, as the cases expect.
    calls.push_back("load " + std::to_string(static_cast<int>(tab)) + " " + address);
  }
  void openWebBrowser(const std::string& address) override { calls.push_back("web " + address); }
  void closeCategoryFilter() override { calls.push_back("close filter"); }
  void reloadGamesLists() override { calls.push_back("reload games"); }
  void reloadDownloadLists() override { calls.push_back("reload downloads"); }
  void showSettings() override { calls.push_back("settings"); }
  void showAbout() override { calls.push_back("about"); }

  std::vector<std::string> calls;
  std::vector<std::string> badges;
};

using Records = std::map<std::string, std::int64_t>;

class MainWindowModelTest : public ::testing::Test {
 protected:
  // The collector's logs as a map from record key to count.
  Records records() const { return QXLogCollect::sharedInstance().logs(); }
  std::string page(const char* file) const { return QXZanboUtil::getLocalPage(file); }

  test::SandboxPlatform sandbox_;
  std::shared_ptr<ViewLog> view_ = std::make_shared<ViewLog>();
  // Declared after `view_` so it is built with the view already made, because members are
  // initialised in declaration order.
  MainWindowModel model_{view_};
};

// Empty at 0, the number up to 99, and "n" from 100 on.
TEST(CountBadge, WritesTheCountUpTo99AndNFrom100) {
  const std::pair<std::size_t, const char*> cases[] = {{0, ""},    {1, "1"},   {42, "42"},
                                                       {99, "99"}, {100, "n"}, {1000, "n"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(countBadgeText(count), text) << count;
}

TEST(PortalTabs, AreTheFivePagesInOrder) {
  std::vector<std::string> titles, files;
  for (const auto& tab : portalTabs()) {
    titles.emplace_back(tab.title);
    files.emplace_back(tab.pageFile);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"推荐", "分类", "排行", "搜索", "社区"}));
  EXPECT_EQ(files, (std::vector<std::string>{"index.html", "category.html", "order.html",
                                             "search.html", "special.html"}));
}

// Tapping another tab only switches, while tapping the selected tab reloads its page. The
// community tab opens the forum in the web browser, is refused, and leaves the selection where it
// was.
TEST_F(MainWindowModelTest, PortalTabTaps) {
  struct Case {
    const char* label;
    std::vector<PortalTab> taps;
    PortalTab selected;
    bool lastAccepted;
    std::vector<std::string> calls;
    Records written;
  };
  const std::string forum = "web " + forumAddress();
  const std::vector<Case> cases = {
      {"another tab only switches",
       {PortalTab::Category},
       PortalTab::Category,
       true,
       {},
       {{"tab_vexa`fl``", 1}}},
      {"the selected tab reloads",
       {PortalTab::Recommend},
       PortalTab::Recommend,
       true,
       {"load 0 " + page("index.html")},
       {{"tab_vexa`tj``", 1}}},
      {"a second tap reloads",
       {PortalTab::Ranking, PortalTab::Ranking},
       PortalTab::Ranking,
       true,
       {"load 2 " + page("order.html")},
       {{"tab_vexa`ph``", 2}}},
      {"search", {PortalTab::Search}, PortalTab::Search, true, {}, {{"tab_vexa`ss``", 1}}},
      {"the community is never selected",
       {PortalTab::Search, PortalTab::Community},
       PortalTab::Search,
       false,
       {forum},
       {{"tab_vexa`ss``", 1}, {"tab_vexa`sq``", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh log and model per case, so each starts with Recommend selected.
    QXLogCollect::sharedInstance().clearLogs();
    auto view = std::make_shared<ViewLog>();
    MainWindowModel model(view);
    bool accepted = false;
    // Keeps only the last tap's answer.
    for (PortalTab tab : c.taps) accepted = model.tapPortalTab(tab);
    EXPECT_EQ(accepted, c.lastAccepted);
    EXPECT_EQ(model.selectedPortalTab(), c.selected);
    EXPECT_EQ(view->calls, c.calls);
    EXPECT_EQ(records(), c.written);
  }
}

TEST_F(MainWindowModelTest, TopTabSwitchesRecordTheirSourceOnce) {
  struct Step {
    TopTab tab;
    TabSource source;
    std::vector<std::string> calls;
    Records written;  // all records so far
  };
  // The first step, Portal by tap, is already selected and does nothing. Each real switch closes
  // the filter, and its record ends in 1 for a tap and 0 for a drag. Repeating Games by drag does
  // nothing.
  const Step steps[] = {
      {TopTab::Portal, TabSource::Tap, {}, {}},
      {TopTab::Games, TabSource::Tap, {"close filter", "reload games"}, {{"tab_mygame`1``", 1}}},
      {TopTab::Games, TabSource::Drag, {}, {{"tab_mygame`1``", 1}}},
      {TopTab::Downloads,
       TabSource::Drag,
       {"close filter", "reload downloads"},
       {{"tab_mygame`1``", 1}, {"tab_downmanager`0``", 1}}},
      {TopTab::Portal,
       TabSource::Drag,
       {"close filter"},
       {{"tab_mygame`1``", 1}, {"tab_downmanager`0``", 1}, {"tab_vexa`0``", 1}}},
  };
  // The steps share `model_`, so the records accumulate across them.
  for (const Step& step : steps) {
    SCOPED_TRACE(static_cast<int>(step.tab));
    view_->calls.clear();
    model_.selectTopTab(step.tab, step.source);
    EXPECT_EQ(model_.selectedTopTab(), step.tab);
    EXPECT_EQ(view_->calls, step.calls);
    EXPECT_EQ(records(), step.written);
  }
}

TEST_F(MainWindowModelTest, PortalPagesReturnWhereTheyWereLeftUntilMemoryRunsLow) {
  EXPECT_EQ(model_.portalPageAddress(PortalTab::Category), page("category.html"));
  // Each tab keeps the address it was left at, and reloading it loads that address. Other tabs
  // keep their default page.
  model_.portalPageLeft(PortalTab::Category, "http://portal/detail.html?gid=7");
  model_.reloadPortalPage(PortalTab::Category);
  EXPECT_EQ(model_.portalPageAddress(PortalTab::Ranking), page("order.html"));
  // After forgetting, the category tab reloads its default page again.
  model_.forgetPortalPages();
  model_.reloadPortalPage(PortalTab::Category);
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"load 1 http://portal/detail.html?gid=7",
                                                    "load 1 " + page("category.html")}));
}

TEST_F(MainWindowModelTest, MoreMenuEntries) {
  model_.toggleMenu();
  EXPECT_TRUE(model_.isMenuShown());
  // Entry 7 is not a menu entry, so the menu stays open and no view call is made.
  model_.chooseMenuEntry(7);
  EXPECT_TRUE(model_.isMenuShown());
  EXPECT_TRUE(view_->calls.empty());
  model_.chooseMenuEntry(0);
  EXPECT_FALSE(model_.isMenuShown());
  model_.toggleMenu();
  model_.chooseMenuEntry(1);
  EXPECT_FALSE(model_.isMenuShown());
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"settings", "about"}));
  // Both entries are recorded. The map lists them by key, not by order.
  EXPECT_EQ(records(), (Records{{"btn_about```", 1}, {"btn_setting```", 1}}));
}

TEST_F(MainWindowModelTest, TheBadgeFollowsTheDownloadQueueEverySecond) {
  auto& engine = QXDownloadEngine::downloadEngine();
  std::vector<std::string> ids;
  for (const char* name : {"com.example.one", "com.example.two"}) {
    auto record = std::make_shared<QXDownloadRecord>();
    record->identifier.set(name);
    record->gameID.set(QXDownloadRecord::createGameID(name, "1.0"));
    record->url.set(std::string("http://127.0.0.1:9/") + name + ".ipa");
    engine.addWithDownloadRecord(record);
    ids.push_back(*record->gameID.get());
  }
  auto badgeAfterASecond = [&](const std::string& text) {
    // Advancing the sandbox clock by the badge interval fires the timer. The loop then runs until
    // the text matches.
    sandbox_.clock().advance(MainWindowModel::kBadgeIntervalSeconds);
    return sandbox_.runUntil([&] { return model_.badgeText() == text; });
  };
  ASSERT_TRUE(badgeAfterASecond("2"));
  for (const auto& id : ids) engine.cancelWithGameID(id);
  ASSERT_TRUE(badgeAfterASecond(""));
  // The view hears only the two changes, "2" and then the empty text.
  EXPECT_EQ(view_->badges, (std::vector<std::string>{"2", ""}));
}

}  // namespace
}  // namespace qx
