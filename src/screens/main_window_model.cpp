/*
 * Tracks the selected top page and portal tab, each portal tab's last address, the menu flag and
 * the badge text. It turns the host's reports into calls on the shared view and into log records.
 * The constructor sets the ticker interval and registers for ticks, and the destructor
 * unregisters, so handleTick runs only while the model lives. The portal tab table is indexed by
 * the PortalTab value, so its order must match the enum's numbers.
 */
#include "screens/main_window_model.h"

#include "apps/download_engine.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace qx {
namespace {

constexpr std::size_t kLargestWrittenCount = 99;

// Relies on PortalTab values 0 to 4 matching the order of portalTabs() and lastAddresses_.
std::size_t indexOf(PortalTab tab) { return static_cast<std::size_t>(tab); }

// Written as the source field of top-tab records: "0" for a drag, "1" for anything else.
const char* sourceField(TabSource source) { return source == TabSource::Drag ? "0" : "1"; }

}  // namespace

const std::array<PortalTabInfo, 5>& portalTabs() {
  static const std::array<PortalTabInfo, 5> tabs = {{
      {PortalTab::Recommend, "推荐", "bottom_bar1_recommend_icon", "index.html",
       events::kTabBottomRecommend},
      {PortalTab::Category, "分类", "bottom_bar1_classfiy_icon", "category.html",
       events::kTabBottomCategory},
      {PortalTab::Ranking, "排行", "bottom_bar1_ranking_icon", "order.html",
       events::kTabBottomRanking},
      {PortalTab::Search, "搜索", "bottom_bar1_search_icon", "search.html",
       events::kTabBottomSearch},
      {PortalTab::Community, "社区", "bottom_bar1_community_icon", "special.html",
       events::kTabBottomForum},
  }};
  return tabs;
}

std::string countBadgeText(std::size_t count) {
  if (count == 0) return "";
  // For example, 5 gives "5", 99 gives "99", and 100 or more gives "n".
  return count > kLargestWrittenCount ? "n" : std::to_string(count);
}

std::string forumAddress() {
  return platform().portal.forum + "/Index.htm?forceModelType=touch&text=iphclient_shequ";
}

MainWindowModel::MainWindowModel(std::shared_ptr<MainWindowView> view) : view_(std::move(view)) {
  setTickerInterval(kBadgeIntervalSeconds);
  observeTick();
}

MainWindowModel::~MainWindowModel() { unobserveTick(); }

// The early return means reselecting the current page closes nothing and logs nothing.
void MainWindowModel::selectTopTab(TopTab tab, TabSource source) {
  if (tab == topTab_) return;
  topTab_ = tab;
  view_->closeCategoryFilter();
  switch (tab) {
    case TopTab::Downloads:
      view_->reloadDownloadLists();
      QXLogCollect::addLogWithFormat(events::kTabTopDownloads, {sourceField(source)});
      break;
    case TopTab::Games:
      view_->reloadGamesLists();
      QXLogCollect::addLogWithFormat(events::kTabTopMyGames, {sourceField(source)});
      break;
    case TopTab::Portal:
      QXLogCollect::addLogWithFormat(events::kTabTopPortal, {sourceField(source)});
      break;
  }
}

// Every tap is logged, including community ones. The reload check runs before portalTab_ is
// updated, so only a repeat tap on the already selected tab reloads. A first tap just selects it
// and returns true for the host to show.
bool MainWindowModel::tapPortalTab(PortalTab tab) {
  QXLogCollect::addLogWithKey(portalTabs()[indexOf(tab)].record);
  if (tab == PortalTab::Community) {
    view_->openWebBrowser(forumAddress());
    return false;
  }
  if (tab == portalTab_) reloadPortalPage(tab);
  portalTab_ = tab;
  return true;
}

std::string MainWindowModel::portalPageAddress(PortalTab tab) const {
  const std::string& last = lastAddresses_[indexOf(tab)];
  // An address is empty if the tab was never left or if forgetPortalPages has run. In that case
  // the tab's local page file is used instead.
  if (!last.empty()) return last;
  return QXZanboUtil::getLocalPage(std::string(portalTabs()[indexOf(tab)].pageFile));
}

void MainWindowModel::reloadPortalPage(PortalTab tab) {
  view_->loadPortalPage(tab, portalPageAddress(tab));
}

void MainWindowModel::portalPageLeft(PortalTab tab, std::string address) {
  lastAddresses_[indexOf(tab)] = std::move(address);
}

void MainWindowModel::forgetPortalPages() { lastAddresses_.fill({}); }

// An index outside Settings and About returns early, which leaves the menu open.
void MainWindowModel::chooseMenuEntry(int index) {
  switch (static_cast<MenuEntry>(index)) {
    case MenuEntry::Settings:
      QXLogCollect::addLogWithKey(events::kBtnSetting);
      view_->showSettings();
      break;
    case MenuEntry::About:
      QXLogCollect::addLogWithKey(events::kBtnAbout);
      view_->showAbout();
      break;
    default:
      return;
  }
  hideMenu();
}

// The new text is compared with the cached badge, so the view hears only of changes. For example,
// counts of 120 and then 150 both give "n", so no call is made.
void MainWindowModel::handleTick(double) {
  std::string badge = countBadgeText(QXDownloadEngine::downloadEngine().getDownloadCount());
  if (badge == badge_) return;
  badge_ = std::move(badge);
  view_->badgeChanged(badge_);
}

}  // namespace qx
