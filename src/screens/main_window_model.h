#pragma once
// What the main window shows and records, without a display: the three top pages, the five
// portal tabs under the first of them, the download badge, the more menu and the portal pages'
// last addresses. The host draws it and reports the user's choices; the model answers through its
// view (MainWindowView), whose operations do nothing by default.
//
// Threads: the main queue, for every operation and every call into the view. The badge follows
// the download engine's count on the ticker at a 1-second interval while the model lives.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "core/ticker.h"

namespace qx {

enum class TopTab { Portal = 0, Games = 1, Downloads = 2 };
// How a top page was reached: dragging the page area, or a tap (or the program).
enum class TabSource { Drag, Tap };

enum class PortalTab { Recommend = 0, Category = 1, Ranking = 2, Search = 3, Community = 4 };

struct PortalTabInfo {
  PortalTab tab;
  std::string_view title;
  std::string_view icon;  // the pressed icon is this name followed by "_press"
  std::string_view pageFile;
  std::string_view record;  // written when the tab is tapped
};

// The five portal tabs, in their order.
const std::array<PortalTabInfo, 5>& portalTabs();

// A count's badge (the download page's, my games' upgrades): "" (no badge) for 0, the number up
// to 99, "n" from 100.
std::string countBadgeText(std::size_t count);

// The forum page that the community tab opens in the web browser.
std::string forumAddress();

class MainWindowView {
 public:
  virtual ~MainWindowView() = default;
  virtual void badgeChanged(const std::string& /*text*/) {}
  virtual void loadPortalPage(PortalTab, const std::string& /*address*/) {}
  virtual void openWebBrowser(const std::string& /*address*/) {}
  virtual void closeCategoryFilter() {}
  virtual void reloadGamesLists() {}
  virtual void reloadDownloadLists() {}
  virtual void showSettings() {}
  virtual void showAbout() {}
};

class MainWindowModel final : public TickObserver {
 public:
  static constexpr double kBadgeIntervalSeconds = 1.0;
  enum class MenuEntry { Settings = 0, About = 1 };

  // Joins the ticker; the destructor leaves it.
  explicit MainWindowModel(std::shared_ptr<MainWindowView> view);
  ~MainWindowModel() override;
  MainWindowModel(const MainWindowModel&) = delete;
  MainWindowModel& operator=(const MainWindowModel&) = delete;

  TopTab selectedTopTab() const { return topTab_; }
  // A new top page was reached: the my-games filter closes, the page's lists reload and the
  // switch is recorded with its source. The page already selected changes and records nothing.
  void selectTopTab(TopTab tab, TabSource source);

  PortalTab selectedPortalTab() const { return portalTab_; }
  // A tap on a portal tab; returns whether it became (or stayed) the selected one. A second tap
  // on the selected tab reloads its page. The community tab opens the forum in the web browser
  // and is never selected.
  bool tapPortalTab(PortalTab tab);

  // The address a portal tab shows: where it was left, else its page in the local page directory.
  std::string portalPageAddress(PortalTab tab) const;
  // Loads the tab's page address into its browser.
  void reloadPortalPage(PortalTab tab);
  // The tab's browser showed this address when the tab was left.
  void portalPageLeft(PortalTab tab, std::string address);
  // Low memory: the tabs' browsers are released and their addresses forgotten.
  void forgetPortalPages();

  bool isMenuShown() const { return menuShown_; }
  void toggleMenu() { menuShown_ = !menuShown_; }
  void hideMenu() { menuShown_ = false; }
  // An entry of the more menu was chosen; the menu closes.
  void chooseMenuEntry(int index);

  const std::string& badgeText() const { return badge_; }
  void handleTick(double elapsedSeconds) override;

 private:
  std::shared_ptr<MainWindowView> view_;
  TopTab topTab_ = TopTab::Portal;
  PortalTab portalTab_ = PortalTab::Recommend;
  std::array<std::string, 5> lastAddresses_;
  bool menuShown_ = false;
  std::string badge_;
};

}  // namespace qx
