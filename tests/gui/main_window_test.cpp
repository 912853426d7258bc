// The main window as a user meets it: the start, the tabs and what taps on them do, the download
// badge, where navigations of its browsers go, and a screenshot of each tab.

#include "hosts/gtk/main_window.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "gui/gui_fixture.h"
#include "hosts/gtk/gtk_notices.h"
#include "personal/favorite_manager.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"
#include "support/http_test_server.h"
#include "web/web_view_manager.h"
#include "web/xml_http_request_dispatcher.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;
using gtk_host::MainWindow;
using Kind = gtk_host::StackPage::Kind;

// Count of a log record from the collector, or 0 when the record was never logged. Keys are used
// exactly as the code logs them.
std::int64_t recorded(std::string_view record) {
  auto logs = QXLogCollect::sharedInstance().logs();
  auto found = logs.find(std::string(record));
  return found == logs.end() ? 0 : found->second;
}

// A loopback port that was free a moment ago; nothing listens there.
int freedPort() {
  // A zero port, left so by the value-initialised address, makes bind take any free port.
  // getsockname reads that port back, and closing the socket leaves it with no listener, so
  // connections to it are refused.
  int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  close(socket);
  return ntohs(address.sin_port);
}

// The widgets of a type under a widget, in tree order.
std::vector<GtkWidget*> widgetsOfType(GtkWidget* under, GType type) {
  // Pre-order walk that includes the starting widget itself when it has the type.
  std::vector<GtkWidget*> found;
  if (G_TYPE_CHECK_INSTANCE_TYPE(under, type)) found.push_back(under);
  for (GtkWidget* child = gtk_widget_get_first_child(under); child;
       child = gtk_widget_get_next_sibling(child)) {
    auto below = widgetsOfType(child, type);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

class MainWindowTest : public GuiTest {
 protected:
  // The browser singleton stops pointing at the window before the window is released. This runs
  // before the base destructor, which drops the bridge and destroys the fixture window.
  ~MainWindowTest() override {
    QXBrowser::sharedInstance().setScreens(nullptr);
    main_.reset();
  }

  // Each call builds a fresh window and replaces the one held before. Links meant for outside are
  // caught in external_ instead of being opened.
  MainWindow& openWindow() {
    main_ = MainWindow::create(nullptr, gtkNotices_);
    QXBrowser::sharedInstance().setScreens(main_);
    main_->setExternalOpener([this](const std::string& url) { external_.push_back(url); });
    gtk_window_present(main_->window());
    return *main_;
  }
  // Past the splash (and the guide, which the user leaves at once).
  void waitForTabs() {
    ASSERT_TRUE(runUntil([&] { return main_->stage() != StartStage::Splash; }));
    if (main_->stage() == StartStage::Guide) main_->leaveGuide();
    ASSERT_EQ(main_->stage(), StartStage::Tabs);
  }
  // Runs what the main queue holds now, so that what was posted before has happened.
  void drainMainQueue() {
    // The marker is posted after whatever is already queued, and runUntil turns the GLib main
    // context that runs the queue until the marker has run.
    bool reached = false;
    platform().mainQueue->post([&] { reached = true; });
    ASSERT_TRUE(runUntil([&] { return reached; }));
  }
  void tapBottom(PortalTab tab) {
    // Tab-bar buttons are indexed by the PortalTab value.
    g_signal_emit_by_name(main_->portal().tabBar().button(static_cast<int>(tab)), "clicked");
  }
  gtk_host::LocalBrowser& shownPortalBrowser() {
    auto* browser = main_->portal().browser(main_->model().selectedPortalTab());
    EXPECT_TRUE(browser);
    // Returns only once the tab's page has finished loading.
    EXPECT_TRUE(runUntil([&] { return browser->loaded(); }));
    return *browser;
  }
  // The web view of the page on top, if it is a page.
  gtk_host::GtkWebView* shownWebView() {
    // A pushed page or a top tab other than the first hides the portal, so the portal's browser is
    // the answer only when neither applies.
    if (auto* local = main_->topLocalBrowser()) return local->view().get();
    if (auto* web = main_->topWebBrowser()) return web->view().get();
    if (!main_->pushed().empty() || main_->topTabs().selected() != 0) return nullptr;
    return main_->portal().browser(main_->model().selectedPortalTab())->view().get();
  }
  // A picture of the window (the main one unless said) once the main window is ready.
  void shoot(const std::string& name, GtkWindow* window = nullptr) {
    // No request still running, so the picture does not catch a page halfway through filling in.
    ASSERT_TRUE(
        runUntil([&] { return main_->isReady() && QXXMLHttpRequestDispatcher::liveCount() == 0; }));
    if (auto* view = shownWebView()) waitForPageFrames(*view);
    keepScreenshot(GTK_WIDGET(window ? window : main_->window()), "main-window-" + name);
    // Phone-sized: nothing in the window asks for more width than the phone has.
    EXPECT_LE(gtk_widget_get_width(GTK_WIDGET(main_->window())), MainWindow::kWidth);
  }
  void popAll() {
    while (!main_->pushed().empty()) main_->popPage();
  }

  // Handed to every window built by openWindow.
  gtk_host::GtkNotices gtkNotices_;
  std::shared_ptr<MainWindow> main_;
  // Every address the window gave to the external opener, in order.
  std::vector<std::string> external_;
};

TEST_F(MainWindowTest, TheSplashThenTheBundledGuideOnceThenTheTabs) {
  // Restores the guide that the fixture constructor deleted.
  unpackBundledGuide();
  // Taken before the window opens, because the test later waits for this directory to vanish.
  const fs::path guide = QXZanboUtil::getLocalPageGuideDir();
  openWindow();
  EXPECT_EQ(main_->stage(), StartStage::Splash);
  ASSERT_TRUE(runUntil([&] { return main_->stage() != StartStage::Splash; }));
  ASSERT_EQ(main_->stage(), StartStage::Guide);
  auto carousels = widgetsOfType(GTK_WIDGET(main_->window()), ADW_TYPE_CAROUSEL);
  ASSERT_EQ(carousels.size(), 1u);
  EXPECT_EQ(adw_carousel_get_n_pages(ADW_CAROUSEL(carousels[0])), 3u) << "the bundle's pages";
  // The window counts as ready while it still shows the guide.
  ASSERT_TRUE(runUntil([&] { return main_->isReady(); })) << "the guide waits for the user";
  keepScreenshot(GTK_WIDGET(main_->window()), "main-window-guide");

  // Only mapped buttons count, so buttons on the carousel's other pages or otherwise hidden are
  // left out.
  std::vector<GtkWidget*> shownButtons;
  for (GtkWidget* button : widgetsOfType(GTK_WIDGET(main_->window()), GTK_TYPE_BUTTON))
    if (gtk_widget_get_mapped(button)) shownButtons.push_back(button);
  ASSERT_EQ(shownButtons.size(), 1u) << "the go button alone";
  g_signal_emit_by_name(shownButtons[0], "clicked");
  EXPECT_EQ(main_->stage(), StartStage::Tabs);
  EXPECT_EQ(recorded("guide`1``"), 1) << "left on its first page";
  // Leaving the guide deleted its pages, so the next start goes from the splash to the tabs.
  EXPECT_TRUE(runUntil([&] { return !fs::exists(guide); }));

  // Same process, new window: with the guide's pages deleted, the splash leads straight to the
  // tabs.
  openWindow();
  EXPECT_EQ(main_->stage(), StartStage::Splash);
  ASSERT_TRUE(runUntil([&] { return main_->stage() != StartStage::Splash; }));
  EXPECT_EQ(main_->stage(), StartStage::Tabs);
}

TEST_F(MainWindowTest, TheDownloadBadgeFollowsTheQueue) {
  openWindow();
  const int downloads = static_cast<int>(TopTab::Downloads);
  EXPECT_EQ(main_->topTabs().badge(downloads), "");

  // The answer comes late, so the record is still queued while the badge is checked.
  HttpTestServer stalling;
  stalling.serve("/slow.ipa",
                 ServedBody{.body = "x", .lateAnswers = 100, .lateBy = std::chrono::seconds(30)});
  auto record = std::make_shared<QXDownloadRecord>();
  record->identifier.set("com.kestrix.games.slow");
  record->versionString.set("1.0");
  // The game ID joins identifier and version with an underscore; cancelWithGameID finds the record
  // by it.
  record->gameID.set("com.kestrix.games.slow_1.0");
  record->url.set(stalling.url("/slow.ipa"));
  QXAppMgrCore::downloadEngine().addWithDownloadRecord(record);
  // One queued record shows "1"; an empty queue shows no badge text.
  EXPECT_TRUE(runUntil([&] { return main_->topTabs().badge(downloads) == "1"; }));
  shoot("badge");

  QXAppMgrCore::downloadEngine().cancelWithGameID(record->gameID.get());
  EXPECT_TRUE(runUntil([&] { return main_->topTabs().badge(downloads).empty(); }));
}

TEST_F(MainWindowTest, TheMoreMenuOpensSettingsAndAboutAndTheTopTabsRecordTheirSwitch) {
  openWindow();
  GtkWidget* window = GTK_WIDGET(main_->window());
  // Both entries are actions of the window's "main" group; activation returns true only when the
  // action exists.
  EXPECT_TRUE(gtk_widget_activate_action(window, "main.settings", nullptr));
  ASSERT_EQ(main_->pushed().size(), 1u);
  EXPECT_EQ(main_->pushed().back()->title, "设置");
  EXPECT_EQ(recorded(events::kBtnSetting), 1);
  EXPECT_TRUE(gtk_widget_activate_action(window, "main.about", nullptr));
  EXPECT_EQ(recorded(events::kBtnAbout), 1);

  main_->popPage();
  // Downloads tapped twice, then Games, then Portal. Each switch is logged once (Downloads 1,
  // Games 1, Portal 1), so the second tap on the Downloads tab, already selected, logs nothing.
  for (TopTab tab : {TopTab::Downloads, TopTab::Downloads, TopTab::Games, TopTab::Portal})
    g_signal_emit_by_name(main_->topTabs().button(static_cast<int>(tab)), "clicked");
  EXPECT_EQ(main_->topTabs().selected(), static_cast<int>(TopTab::Portal));
  EXPECT_EQ(recorded("tab_downmanager`1``"), 1);
  EXPECT_EQ(recorded("tab_mygame`1``"), 1);
  EXPECT_EQ(recorded("tab_vexa`1``"), 1);
}

TEST_F(MainWindowTest, TheNoImageSwitchReachesThePagesAndReloadsThePortalTabs) {
  openWindow();
  auto& recommend = shownPortalBrowser();
  int reloads = 0;
  recommend.setOnFinished([&] { ++reloads; });
  main_->chooseMenuEntry(MainWindowModel::MenuEntry::Settings);
  auto switches = widgetsOfType(GTK_WIDGET(main_->window()), GTK_TYPE_SWITCH);
  // Index 1 is the no-image switch, following the order named in the message.
  ASSERT_EQ(switches.size(), 2u) << "the Wi-Fi reminder and the no-image mode";
  gtk_switch_set_active(GTK_SWITCH(switches[1]), TRUE);
  EXPECT_TRUE(QXBrowser::sharedInstance().isFlowControlOn());
  // Turning the switch on sets flow control and reloads the shown portal tab exactly once.
  EXPECT_TRUE(runUntil([&] { return reloads == 1; }));
}

TEST_F(MainWindowTest, TheCommunityTabOpensTheForumAndIsNeverSelected) {
  openWindow();
  // Community opens the forum without becoming the selected tab, so Recommend stays selected.
  tapBottom(PortalTab::Community);
  EXPECT_EQ(main_->model().selectedPortalTab(), PortalTab::Recommend);
  EXPECT_EQ(main_->portal().tabBar().selected(), static_cast<int>(PortalTab::Recommend));
  EXPECT_EQ(recorded(events::kTabBottomForum), 1);
  // The forum page is pushed through the main queue, so the queue is drained before the stack is
  // counted.
  drainMainQueue();
  ASSERT_EQ(main_->pushed().size(), 1u);
  EXPECT_EQ(main_->pushed().back()->kind, Kind::WebBrowser);
  EXPECT_TRUE(runUntil(
      [&] { return main_->topWebBrowser()->view()->currentUrl().starts_with(forumAddress()); }));
  // The web browser shows the forum without the bridge.
  EXPECT_EQ(json(*main_->topWebBrowser()->view(), "typeof window.ApiBridge"), "\"undefined\"");
}

TEST_F(MainWindowTest, ASecondTapReloadsWhereTheTabWasLeftAndASwitchOnlyShowsIt) {
  openWindow();
  tapBottom(PortalTab::Ranking);
  auto& ranking = shownPortalBrowser();
  EXPECT_EQ(recorded(events::kTabBottomRanking), 1);
  // The page moves on by itself (a script navigation stays in the tab), and the tab is left there.
  load(*ranking.view(), QXZanboUtil::getLocalPage("category.html"));
  tapBottom(PortalTab::Recommend);
  // Coming back to the tab loads nothing.
  tapBottom(PortalTab::Ranking);
  EXPECT_TRUE(ranking.loaded()) << "a switch back loads nothing";
  load(*ranking.view(), QXZanboUtil::getLocalPage("index.html"));

  // A tap on the tab already shown reloads the address the tab had when it was left for Recommend,
  // category.html, not index.html, which was loaded since. Three taps on Ranking give a count of
  // 3.
  tapBottom(PortalTab::Ranking);
  EXPECT_TRUE(runUntil([&] {
    return ranking.loaded() && ranking.currentUrl() == QXZanboUtil::getLocalPage("category.html");
  }));
  EXPECT_EQ(recorded(events::kTabBottomRanking), 3);
}

TEST_F(MainWindowTest, TheSearchBarOpensTheKeywordScreenAndShowsTheChosenKeywordsResults) {
  openWindow();
  tapBottom(PortalTab::Search);
  auto& search = shownPortalBrowser();
  auto& portal = main_->portal();
  g_signal_emit_by_name(portal.searchField(), "clicked");
  ASSERT_EQ(main_->pushed().size(), 1u);
  EXPECT_EQ(main_->pushed().back()->title, "搜索");

  // Choosing a keyword closes the keyword screen, loads that keyword's results in the tab, puts
  // the keyword into the bar and logs it.
  portal.keywordChosen("星港");
  EXPECT_TRUE(main_->pushed().empty());
  EXPECT_TRUE(runUntil([&] {
    return search.loaded() && search.currentUrl() == QXZanboUtil::getLocalPageSearch("星港");
  }));
  EXPECT_EQ(portal.searchBarText(), "星港");
  EXPECT_TRUE(gtk_widget_get_visible(portal.clearSearchButton()));
  EXPECT_EQ(recorded("btn_search`星港``"), 1);

  // Clearing goes back to the plain search page and the bar's placeholder text.
  g_signal_emit_by_name(portal.clearSearchButton(), "clicked");
  EXPECT_TRUE(runUntil([&] {
    return search.loaded() && search.currentUrl() == QXZanboUtil::getLocalPage("search.html");
  }));
  EXPECT_EQ(portal.searchBarText(), "输入要搜索的游戏");
  EXPECT_FALSE(gtk_widget_get_visible(portal.clearSearchButton()));
}

TEST_F(MainWindowTest, LowMemoryReleasesTheHiddenTabsBrowsersWhichComeBackWhenShown) {
  openWindow();
  tapBottom(PortalTab::Category);
  // The ID is kept because the browser object itself is gone after the release.
  const int category = shownPortalBrowser().view()->webViewID();
  tapBottom(PortalTab::Recommend);
  main_->portal().releaseHiddenBrowsers();
  EXPECT_FALSE(main_->portal().browser(PortalTab::Category));
  EXPECT_TRUE(main_->portal().browser(PortalTab::Recommend));
  for (const auto& view : QXWebViewManager::sharedInstance().webViewList())
    EXPECT_NE(view->webViewID(), category) << "a released browser hears no broadcasts";

  tapBottom(PortalTab::Category);
  // Shown again, the tab gets a new browser that starts from the tab's default page.
  EXPECT_EQ(shownPortalBrowser().currentUrl(), QXZanboUtil::getLocalPage("category.html"));
}

TEST_F(MainWindowTest, NavigationsGoWhereTheirAddressAndKindSay) {
  HttpTestServer other;
  other.server().Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><body>elsewhere</body></html>", "text/html");
  });
  const std::string remote = other.url("/page.html");
  const std::string detail = QXZanboUtil::getLocalPage("cdetaillink/netgamedetail.html?gid=1");
  const std::string category = QXZanboUtil::getLocalPage("category.html");
  const std::string store = "https://itunes.apple.com/app/id1";
  using T = NavigationType;
  // allowed is what shouldStartLoad answers. pushed is the kind of page put on the stack (none
  // when empty), pushedType its type, and external the address given to the opener (empty means
  // none).
  struct Case {
    std::string url;
    NavigationType type;
    bool allowed;
    std::optional<Kind> pushed;
    int pushedType;
    std::string external;
  };
  // Worked rows: an outside link is refused and opens the web browser, while the same address
  // loaded for another reason may load in place. A store address is refused and handed out as it
  // is, an itms-apps one as its http form. A detail link opens a type-2 local browser unless it is
  // already wrapped as type 2. An unknown scheme is refused with nothing pushed or handed out.
  const Case local[] = {
      {remote, T::LinkActivated, false, Kind::WebBrowser, 0, ""},
      {remote, T::FormSubmitted, false, Kind::WebBrowser, 0, ""},
      {remote, T::Other, true, {}, 0, ""},  // a frame's document or a script's load
      {store, T::LinkActivated, false, {}, 0, store},
      {"itms-apps://itunes.apple.com/app/id1",
       T::LinkActivated,
       false,
       {},
       0,
       "http://itunes.apple.com/app/id1"},
      {detail, T::LinkActivated, false, Kind::LocalBrowser, 2, ""},
      {detail, T::Other, false, Kind::LocalBrowser, 2, ""},
      {QXBrowser::createLocalTypeBrowserURL(detail, 2), T::LinkActivated, true, {}, 0, ""},
      {category, T::LinkActivated, false, Kind::LocalBrowser, 0, ""},
      {category, T::Other, true, {}, 0, ""},
      {category, T::BackForward, true, {}, 0, ""},
      {"nosuchapp://open", T::LinkActivated, false, {}, 0, ""},
  };
  // The web browser, unlike the local tab, loads outside links in place and lets the touch
  // script's address through.
  const Case web[] = {
      {remote, T::LinkActivated, true, {}, 0, ""},
      {store, T::LinkActivated, false, {}, 0, store},
      {"itms://itunes.apple.com/app/id1",
       T::LinkActivated,
       false,
       {},
       0,
       "http://itunes.apple.com/app/id1"},
      {"myweb:touch:start", T::Other, true, {}, 0, ""},
  };
  openWindow();
  // under is the stack depth before the case (0 for the tab, 1 once the web browser is pushed).
  // Popping the case's page brings every case back to that depth.
  auto check = [&](WebViewDelegate& browser, WebView& view, const Case& c, std::size_t under) {
    external_.clear();
    EXPECT_EQ(browser.shouldStartLoad(view, {c.url, c.type}), c.allowed);
    drainMainQueue();
    const auto& pushed = main_->pushed();
    ASSERT_EQ(pushed.size(), under + (c.pushed ? 1 : 0));
    if (c.pushed) {
      EXPECT_EQ(pushed.back()->kind, *c.pushed);
      EXPECT_EQ(pushed.back()->type, c.pushedType);
      main_->popPage();
    }
    EXPECT_EQ(external_, c.external.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.external});
  };
  auto& tab = *main_->portal().browser(PortalTab::Recommend);
  for (const auto& c : local) {
    SCOPED_TRACE(c.url + " " + std::to_string(static_cast<int>(c.type)));
    check(tab, *tab.view(), c, 0);
  }
  // Pushes the web browser, which accounts for under being 1 in the web rows.
  QXBrowser::sharedInstance().openWebBrowser(remote);
  auto& browser = *main_->topWebBrowser();
  for (const auto& c : web) {
    SCOPED_TRACE("web browser: " + c.url);
    check(browser, *browser.view(), c, 1);
  }
}

TEST_F(MainWindowTest, ALinkOutOfTheTemplatesOpensTheWebBrowserAndTheTabStaysOnItsPage) {
  HttpTestServer other;
  other.server().Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><title>别处</title></head><body>elsewhere</body></html>",
                    "text/html; charset=utf-8");
  });
  openWindow();
  auto& tab = shownPortalBrowser();
  const std::string page =
      localPage("links.html", "<a id=\"out\" href=\"" + other.url("/page.html") + "\">out</a>");
  load(*tab.view(), page);
  // Only run for the click; the value of the expression is ignored.
  json(*tab.view(), "document.getElementById('out').click()");

  ASSERT_TRUE(runUntil([&] { return main_->topWebBrowser() != nullptr; }));
  auto& web = *main_->topWebBrowser();
  EXPECT_TRUE(runUntil(
      [&] { return web.loaded() && web.view()->currentUrl() == other.url("/page.html"); }));
  // The pushed page's title follows the loaded document's title.
  EXPECT_TRUE(runUntil([&] { return main_->pushed().back()->title == "别处"; }));
  // The tab refused the outside link, so it keeps its own page.
  EXPECT_EQ(tab.currentUrl(), page);
}

TEST_F(MainWindowTest, TheWebBrowsersToolbarGoesBackAndForthReloadsBookmarksAndCloses) {
  HttpTestServer other;
  other.server().Get("/a.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<a id=\"next\" href=\"/b.html\">next</a>", "text/html");
  });
  other.server().Get("/b.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<title>B</title>b", "text/html");
  });
  const std::string a = other.url("/a.html"), b = other.url("/b.html");
  // Bookmarked before the window opens, so arriving on b already shows the bookmark button
  // selected.
  auto& favorites = QXFavoriteManager::sharedInstance();
  QXFavorite bookmarked;
  bookmarked.url = b;
  favorites.addPage(bookmarked);
  openWindow();
  QXBrowser::sharedInstance().openWebBrowser(a);
  auto& web = *main_->topWebBrowser();
  using Tool = gtk_host::WebBrowserPage::Tool;
  auto press = [&](Tool tool) { g_signal_emit_by_name(web.tool(tool), "clicked"); };
  auto shows = [&](const std::string& url) {
    return runUntil([&] { return web.loaded() && web.view()->currentUrl() == url; });
  };
  auto selected = [&] {
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(web.tool(Tool::Bookmark)));
  };
  ASSERT_TRUE(shows(a));
  EXPECT_FALSE(selected());
  EXPECT_FALSE(gtk_widget_get_sensitive(web.tool(Tool::Back)));
  // The button is insensitive here, and this press is not logged: the one logged back press is the
  // later one.
  press(Tool::Back);  // nowhere to go: no record
  json(*web.view(), "document.getElementById('next').click()");
  ASSERT_TRUE(shows(b));
  EXPECT_TRUE(gtk_widget_get_sensitive(web.tool(Tool::Back)));
  EXPECT_TRUE(selected()) << "a bookmarked page shows the button selected";

  press(Tool::Back);
  EXPECT_TRUE(shows(a));
  press(Tool::Forward);
  EXPECT_TRUE(shows(b));
  press(Tool::Reload);
  EXPECT_TRUE(shows(b));
  // The first press removes the bookmark for b. The second adds it back, after the title has
  // loaded so the favorite carries "B". Both presses are logged.
  press(Tool::Bookmark);
  EXPECT_FALSE(favorites.hasPage(b));
  ASSERT_TRUE(runUntil([&] { return web.view()->title() == "B"; }));
  press(Tool::Bookmark);
  ASSERT_TRUE(favorites.hasPage(b));
  EXPECT_EQ(favorites.getPage(b)->title, "B");
  press(Tool::Close);
  EXPECT_TRUE(main_->pushed().empty());

  for (auto [record, times] : {std::pair{events::kBtnCommunityBackward, 1},
                               {events::kBtnCommunityForward, 1},
                               {events::kBtnCommunityRefresh, 1},
                               {events::kBtnCommunityCollect, 2},
                               {events::kBtnCommunityQuit, 1}})
    EXPECT_EQ(recorded(record), times) << record;
}

TEST_F(MainWindowTest, AWebPageThatFailsToLoadIsToldInAnAlertAndTheBarGoes) {
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(freedPort()) + "/gone.html";
  auto alerts = [&] { return notices_->texts(linux_host::NoticeRecord::Kind::Alert).size(); };
  openWindow();
  // The touch script's addresses are no page: the engine refuses them without a word.
  QXBrowser::sharedInstance().openWebBrowser("myweb:touch:start");
  auto& web = *main_->topWebBrowser();
  int failed = 0;
  // Returning FALSE lets the view's own failure handling run after the count.
  gulong handler = g_signal_connect(
      web.view()->webKitView(), "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer count) {
        ++*static_cast<int*>(count);
        return FALSE;
      }),
      &failed);
  EXPECT_TRUE(runUntil([&] { return failed > 0; }));
  g_signal_handler_disconnect(web.view()->webKitView(), handler);
  // Anything posted because of the failure has run before zero alerts is asserted.
  drainMainQueue();
  EXPECT_EQ(alerts(), 0u);

  web.load(unreachable);
  // An unreachable page brings exactly one alert, hides the progress bar and leaves the reload
  // button visible.
  EXPECT_TRUE(runUntil([&] { return alerts() == 1; }));
  EXPECT_FALSE(web.progress().visible());
  EXPECT_TRUE(gtk_widget_get_visible(web.tool(gtk_host::WebBrowserPage::Tool::Reload)));
}

TEST_F(MainWindowTest, ScreenshotsOfEveryTabAndTheForum) {
  openWindow();
  waitForTabs();
  // Each start tab is shown with nothing pushed over it; some tabs show a window other than the
  // main one, and windowShowing gives that window for the picture.
  for (const auto& [name, tab] : gtk_host::startTabNames()) {
    if (tab == gtk_host::StartTab::Guide) continue;  // the start's own, above
    SCOPED_TRACE(name);
    popAll();
    main_->showTab(tab);
    shoot(name, main_->windowShowing(tab));
  }
  popAll();
  main_->showTab(gtk_host::StartTab::Recommend);
  // The forum arrives as a pushed web browser, so the picture waits until one is on top.
  tapBottom(PortalTab::Community);
  ASSERT_TRUE(runUntil([&] { return main_->topWebBrowser() != nullptr; }));
  shoot("forum");
}

}  // namespace
}  // namespace qx::test
