#pragma once
// The phone-sized main window: the splash, then the guide when guide pages exist, then a
// navigation stack whose root holds the top tabs (精品: the portal's five bottom tabs, 我的游戏,
// 下载管理, and a more menu with 设置 and 关于). Browser screens and native screens are pushed over
// it, each under a header bar with its title and a back button: typed local browsers (the detail
// screen with its bar under the page), the web browser, settings, the keyword screen.
//
// It is the browser core's host screens (QXBrowserScreens) and the native screens' ScreenHost;
// what the tabs show and record comes from MainWindowModel, the start from StartSequence.
//
// Main thread.

#include <adwaita.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/gtk/game_detail_bar.h"
#include "hosts/gtk/gui_options.h"
#include "hosts/gtk/local_browser.h"
#include "hosts/gtk/native_screens.h"
#include "hosts/gtk/navigation_stack.h"
#include "hosts/gtk/portal_page.h"
#include "hosts/gtk/screen_host.h"
#include "hosts/gtk/tab_bar.h"
#include "hosts/gtk/web_browser_page.h"
#include "screens/main_window_model.h"
#include "screens/start_sequence.h"
#include "web/browser.h"

namespace qx::gtk_host {

class GtkNotices;

class MainWindow final : public QXBrowserScreens,
                         public ScreenHost,
                         public std::enable_shared_from_this<MainWindow> {
 public:
  static constexpr int kWidth = kPhoneWidth;
  static constexpr int kHeight = kPhoneHeight;

  // Without an application (tests) the window is a plain AdwWindow. The splash starts at once.
  static std::shared_ptr<MainWindow> create(GtkApplication* app, GtkNotices& notices);
  ~MainWindow() override;

  StartStage stage() const { return start_->stage(); }
  // The guide was left (the guide screen calls this when the user is done).
  void leaveGuide() { start_->closeGuide(); }
  // While the splash shows: the tabs follow it even when the guide is due; it stays due.
  void skipGuide() { start_->skipGuide(); }
  MainWindowModel& model() { return *model_; }
  PortalPage& portal() { return *portal_; }
  TabBar& topTabs() { return *topTabs_; }
  // A tap on a top tab, as the bar reports it.
  void tapTopTab(TopTab tab);
  void showTab(StartTab tab);
  // The window that shows that tab: the about window is one of its own, over this one.
  GtkWindow* windowShowing(StartTab tab) const;
  // The more menu's entries, as its actions run them.
  void chooseMenuEntry(MainWindowModel::MenuEntry entry);

  // What the stack shows over the tabs, top last.
  const std::vector<std::unique_ptr<StackPage>>& pushed() const { return stack_->pages(); }
  LocalBrowser* topLocalBrowser() const;
  WebBrowserPage* topWebBrowser() const;
  // Once the guide shows (it waits for the user), or once the tabs show, no screen is sliding in
  // and the page on top has finished loading (and its progress bar has gone).
  bool isReady() const;

  // Where store pages go; the desktop's default handler unless replaced (tests).
  void setExternalOpener(std::function<void(const std::string&)> open) {
    openExternally_ = std::move(open);
  }

  // QXBrowserScreens.
  void showLocalBrowser(const std::string& url, int type) override;
  void showWebBrowser(const std::string& url) override;
  void setDownloadInfo(const QXDownloadRecordPtr& record) override;
  void setNavigationTitle(const std::string& title) override;
  void appStateChange(int state, const std::string& identifier,
                      const std::string& version) override;

  // ScreenHost.
  void pushPage(GtkWidget* page, const std::string& title, std::function<void()> onPopped) override;
  void popPage() override;
  GtkWindow* window() const override { return GTK_WINDOW(window_); }

 private:
  class ModelView;
  class RegistryWatch;

  MainWindow() = default;
  void build(GtkApplication* app, GtkNotices& notices);
  GtkWidget* buildTabs();
  GtkWidget* buildMoreMenu();
  void stageChanged(StartStage stage);
  void navigate(const NavigationOutcome& outcome);
  LocalBrowser::Navigate navigator();
  void reloadAllLists();
  void noImageChanged(bool on);

  GtkWidget* window_ = nullptr;
  GtkWidget* stages_ = nullptr;
  GtkWidget* topStack_ = nullptr;
  std::unique_ptr<StartSequence> start_;
  std::shared_ptr<ModelView> view_;
  std::unique_ptr<MainWindowModel> model_;
  std::shared_ptr<RegistryWatch> registryWatch_;
  std::unique_ptr<TabBar> topTabs_;
  std::unique_ptr<PortalPage> portal_;
  std::unique_ptr<NativeScreen> myGames_;
  std::unique_ptr<NativeScreen> downloads_;
  std::unique_ptr<NativeScreen> guide_;
  std::unique_ptr<NavigationStack> stack_;
  std::function<void(const std::string&)> openExternally_;
};

}  // namespace qx::gtk_host
