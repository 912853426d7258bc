#pragma once
// The portal page under the first top tab: five bottom tabs 推荐 分类 排行 搜索 社区, each of the
// first four with its own local browser, made when the tab first shows. The model decides what a
// tap does (a second tap reloads, 社区 opens the forum and is never selected) and which address a
// tab loads; the search tab has a search bar that opens the keyword screen and then shows the
// result page for the chosen keyword.
//
// Main thread.

#include <array>
#include <memory>
#include <string>

#include "hosts/gtk/local_browser.h"
#include "hosts/gtk/native_screens.h"
#include "hosts/gtk/screen_host.h"
#include "hosts/gtk/tab_bar.h"
#include "screens/main_window_model.h"

namespace qx::gtk_host {

class PortalPage {
 public:
  PortalPage(MainWindowModel& model, ScreenHost& host, LocalBrowser::Navigate navigate);
  ~PortalPage();
  PortalPage(const PortalPage&) = delete;
  PortalPage& operator=(const PortalPage&) = delete;

  // Owned by the page.
  GtkWidget* widget() const { return page_; }
  TabBar& tabBar() { return *tabs_; }

  // A tap on a bottom tab, as the bar reports it.
  void tap(PortalTab tab);
  // The tab's browser loads the address.
  void load(PortalTab tab, const std::string& address);
  // The browser of a tab, made when it first shows; null before.
  LocalBrowser* browser(PortalTab tab) const { return browsers_[index(tab)].get(); }
  // Low memory: the browsers of the tabs not shown go, and with them the addresses the tabs were
  // left at; a tab makes its browser again when it shows.
  void releaseHiddenBrowsers();
  // The keyword screen gave a keyword: it closes, and the search tab shows the result page for
  // the keyword in its bar with the clear button.
  void keywordChosen(const std::string& keyword);
  // The search bar's tap: the keyword screen, pushed.
  void openKeywordScreen();
  std::string searchBarText() const { return gtk_label_get_text(GTK_LABEL(searchText_)); }
  GtkWidget* searchField() const { return searchField_; }
  GtkWidget* clearSearchButton() const { return clearSearch_; }

 private:
  static std::size_t index(PortalTab tab) { return static_cast<std::size_t>(tab); }
  void show(PortalTab tab);
  GtkWidget* makeSearchBar();
  void clearSearch();
  static void onSearchBar(GtkButton*, gpointer self);
  static void onClearSearch(GtkButton*, gpointer self);

  MainWindowModel& model_;
  ScreenHost& host_;
  LocalBrowser::Navigate navigate_;
  GtkWidget* page_;
  GtkWidget* stack_;
  std::array<GtkWidget*, 4> slots_{};  // where each tab's browser goes
  std::array<std::unique_ptr<LocalBrowser>, 4> browsers_;
  std::unique_ptr<TabBar> tabs_;
  GtkWidget* searchField_ = nullptr;
  GtkWidget* searchText_ = nullptr;
  GtkWidget* clearSearch_ = nullptr;
  std::unique_ptr<NativeScreen> keywordScreen_;
};

}  // namespace qx::gtk_host
