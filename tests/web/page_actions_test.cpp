// Page actions with real engines: a download request checks the network and asks outside Wi-Fi,
// page values live apart from the client's, statistics text cannot forge records, and broadcasts
// reach only registered trusted pages.

#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "core/setting_keys.h"
#include "data/data_valid_cache.h"
#include "hosts/linux/linux_reachability.h"
#include "stats/log_collect.h"
#include "support/http_test_server.h"
#include "web/api_bridge_manager.h"
#include "web/browser.h"
#include "web/web_fixture.h"
#include "web/web_view_manager.h"

namespace qx::test {
namespace {

using linux_host::NoticeRecord;

// Adds to WebTest a loopback server that gives download addresses, plus helpers that switch the
// simulated network, build download messages and look up queued records in the shared download
// engine.
class PageActionsTest : public WebTest {
 protected:
  // Writes the network override setting read by the Linux reachability host; the tests pass
  // "none", "mobile" and "wifi".
  void network(const char* name) {
    platform().settings->set(linux_host::kNetworkOverrideSetting, name);
  }
  // The fileSize is 3 * 1024 * 1024 = 3145728 bytes, which the mobile-data alert shows as 3.0M,
  // and the numeric gameId 42 later comes back as the record's serverGameID text "42".
  Value downloadMessage(const std::string& identifier) {
    return message("KestrixClient", "downloadApp:",
                   Map{{"jsonObj", Map{{"packageName", identifier},
                                       {"gameName", "游戏"},
                                       {"versionName", "1.0"},
                                       {"downUrl", server_.url("/g.ipa")},
                                       {"fileSize", 3 * 1024 * 1024},
                                       {"gameId", 42}}}});
  }
  // The engine keys records by identifier, an underscore and the version, so "com.t.wifi" with
  // versionName "1.0" is found as "com.t.wifi_1.0", matching what every downloadMessage sends.
  bool queued(const std::string& identifier) {
    return QXAppMgrCore::downloadEngine().getDownloadRecordWithGameID(identifier + "_1.0") !=
           nullptr;
  }
  std::vector<std::string> texts(NoticeRecord::Kind kind) { return sandbox_.notices().texts(kind); }

  // Only its url() is used here, to give each download an address on loopback.
  HttpTestServer server_;
};

TEST_F(PageActionsTest, DownloadRequestsCheckTheNetworkAndAskOutsideWifi) {
  auto view = openView(localPage());
  // Registers the view as an open local browser, so download state broadcasts can reach it; the
  // broadcast test shows unregistered views get none.
  QXBrowser::sharedInstance().didOpenLocalBrowser(view);

  // With no network, the request ends in a single progress notice and nothing is queued.
  network("none");
  view->post({downloadMessage("com.t.none")});
  ASSERT_TRUE(runUntil([&] { return !texts(NoticeRecord::Kind::Progress).empty(); }));
  EXPECT_EQ(texts(NoticeRecord::Kind::Progress), std::vector<std::string>{"无网络连接"});
  EXPECT_FALSE(queued("com.t.none"));

  // On mobile data with kNotWifiRemind on, the request waits behind exactly one alert and stays
  // unqueued until the alert is answered.
  network("mobile");
  platform().settings->set(settings::kNotWifiRemind, true);
  view->post({downloadMessage("com.t.mobile")});
  ASSERT_TRUE(runUntil([&] { return sandbox_.notices().pendingAlerts() == 1; }));
  EXPECT_FALSE(queued("com.t.mobile"));
  auto alerts = texts(NoticeRecord::Kind::Alert);
  ASSERT_EQ(alerts.size(), 1u);
  // The alert names the message's size: 3145728 bytes divided by 1024 * 1024 is 3.0, printed as
  // "3.0M".
  EXPECT_NE(alerts[0].find("3.0M流量"), std::string::npos) << alerts[0];
  // Answering the alert with false is what lets this download go ahead: the record appears only
  // after it.
  ASSERT_TRUE(sandbox_.notices().answerAlert(false));
  ASSERT_TRUE(runUntil([&] { return queued("com.t.mobile"); }));

  // kNotWifiRemind is still on, yet on Wi-Fi no alert is raised and the request is queued
  // directly.
  network("wifi");
  view->post({downloadMessage("com.t.wifi")});
  ASSERT_TRUE(runUntil([&] { return queued("com.t.wifi"); }));
  ASSERT_TRUE(runUntil([&] {
    return !view->scriptsStartingWith(
                    "if(window.KestrixClient && KestrixClient.onDownloadStateChange)")
                .empty();
  }));
  // Read after the state-change script arrives. serverGameID holds gameId 42 as text, and
  // contentLenth holds the fileSize in bytes.
  auto record = QXAppMgrCore::downloadEngine().getDownloadRecordWithGameID("com.t.wifi_1.0");
  EXPECT_EQ(record->serverGameID.get(), "42");
  EXPECT_EQ(record->contentLenth.load(), 3u * 1024 * 1024);
  // The status-bar text is the message's gameName followed by the fixed queue notice.
  ASSERT_TRUE(runUntil([&] {
    auto bar = texts(NoticeRecord::Kind::StatusBar);
    return std::find(bar.begin(), bar.end(), "游戏 添加到下载队列") != bar.end();
  }));
}

TEST_F(PageActionsTest, PageCacheKeysLiveApartAndStatisticsTextCannotForgeRecords) {
  auto& cache = QXDataValidCache::defaultCache();
  // The client's own entry, stored directly in the shared cache for 600 seconds, must survive a
  // page writing the same key.
  cache.setCache("client.key", "client value", 600);
  auto view = openView(localPage());
  // Posted as one batch: a page write to client.key, a read of it with callbackId 1, and a
  // statistic key that holds backticks, "=" and a newline.
  view->post(
      {message("KestrixClient", "setCacheString:",
               Map{{"key", "client.key"}, {"value", "page value"}, {"seconds", 600}}),
       message("KestrixClient", "getCacheString:", Map{{"key", "client.key"}, {"callbackId", 1}}),
       message("KestrixClient", "addStat:", Map{{"key", "btn`x=1\nstartup``"}})});
  ASSERT_TRUE(runUntil([&] { return !view->scriptsStartingWith("ApiBridge.onCallback").empty(); }));
  // The client's value is unchanged, yet the page reads back its own value, so page keys are
  // stored apart from client keys.
  EXPECT_EQ(cache.getCache("client.key"), Value("client value"));
  EXPECT_EQ(view->scriptsStartingWith("ApiBridge.onCallback")[0],
            "ApiBridge.onCallback(1, \"page value\")");
  // Backticks, "=" and the newline are removed from the statistic key, so "btn`x=1\nstartup``" is
  // logged as the single record "btnx1startup", and the text after the newline cannot become a
  // record of its own.
  auto logs = QXLogCollect::sharedInstance().logs();
  EXPECT_EQ(logs.count("btnx1startup"), 1u);
  EXPECT_EQ(logs.count("startup``"), 0u);
}

TEST_F(PageActionsTest, BroadcastsReachRegisteredWebViewsShowingTrustedPages) {
  auto registered = openView(localPage());
  auto elsewhere = openView(localPage());
  auto unregistered = openView(localPage());
  QXBrowser::sharedInstance().didOpenLocalBrowser(registered);
  QXBrowser::sharedInstance().didOpenLocalBrowser(elsewhere);
  // This view is registered, but its address is moved to an outside site without a load, so
  // delivery must look at the page the view shows now.
  elsewhere->navigateWithoutLoad("http://example.com/");

  // Turning flow control on sends exactly one setConfig script to each registered view showing a
  // trusted page.
  QXBrowser::sharedInstance().flowControl(true);
  QXApiBridgeManager::InstallFinish("com.t.'quote\xE2\x80\xA8", "1.0");
  const std::string state = "if(window.KestrixClient && KestrixClient.onDownloadStateChange) ";
  ASSERT_TRUE(runUntil([&] { return !registered->scriptsStartingWith(state).empty(); }));
  EXPECT_EQ(registered->scriptsStartingWith(state)[0],
            state + "KestrixClient.onDownloadStateChange(\"com.t.'quote\\u2028\",\"1.0\",1);");
  EXPECT_EQ(registered->scriptsStartingWith("if(window.KestrixClient && KestrixClient.setConfig)"),
            std::vector<std::string>{"if(window.KestrixClient && KestrixClient.setConfig) "
                                     "KestrixClient.setConfig({\"flowControl\":true});"});
  // Lets any late deliveries run before checking that the other two views stayed empty; checking
  // at once could pass before a stray script arrived.
  drain();
  EXPECT_TRUE(elsewhere->scripts.empty());
  EXPECT_TRUE(unregistered->scripts.empty());

  // Both registered and elsewhere were registered, so releasing one leaves one entry in the web
  // view list.
  QXBrowser::sharedInstance().willReleaseLocalBrowser(*registered);
  EXPECT_TRUE(QXWebViewManager::sharedInstance().webViewList().size() == 1);
}

TEST_F(PageActionsTest, ListsAreAnsweredFromTheBackgroundToTheAskingPage) {
  // Builds a record by hand, with gameID following the identifier_version form.
  auto record = std::make_shared<QXDownloadRecord>();
  record->identifier.set("com.t.list");
  record->versionString.set("1.0");
  record->gameID.set("com.t.list_1.0");
  record->url.set(server_.url("/list.ipa"));
  QXAppMgrCore::downloadEngine().addWithDownloadRecord(record);
  // The record is paused right after it is added, and its lengths are set by hand, so the reply
  // reports 5 and 9.
  QXAppMgrCore::downloadEngine().pauseWithGameID(record->gameID.get());
  record->tempLenth = 5;
  record->contentLenth = 9;

  auto view = openView(localPage());
  // One request uses a numeric callbackId and one uses a text callbackId. Their replies may come
  // back in either order.
  view->post({message("KestrixClient", "getCurDownloadingTasksAsync:", Map{{"callbackId", 1}}),
              message("KestrixClient", "getInstalledAppsAsync:", Map{{"callbackId", "apps"}})});
  ASSERT_TRUE(
      runUntil([&] { return view->scriptsStartingWith("ApiBridge.onCallback").size() == 2; }));
  auto replies = view->scriptsStartingWith("ApiBridge.onCallback");
  // After sorting, the "apps" reply comes first, because the double quote (0x22) sorts before the
  // digit 1 (0x31).
  std::sort(replies.begin(), replies.end());
  // The sandbox has no installed apps, so the list is empty.
  EXPECT_EQ(replies[0], "ApiBridge.onCallback(\"apps\", {\"apps\":[]})");
  EXPECT_EQ(replies[1],
            "ApiBridge.onCallback(1, {\"com.t.list_1.0\":{\"progress\":5,\"fileLength\":9}})");
}

// Records which browser each page went to.
class RecordedScreens final : public QXBrowserScreens {
 public:
  void showLocalBrowser(const std::string& url, int type) override {
    shown.push_back("local " + std::to_string(type) + " " + url);
  }
  void showWebBrowser(const std::string& url) override { shown.push_back("web " + url); }
  std::vector<std::string> shown;
};

TEST_F(PageActionsTest, PagesOpenWhereTheTrustRuleSendsThem) {
  auto screens = std::make_shared<RecordedScreens>();
  auto& browser = QXBrowser::sharedInstance();
  browser.setScreens(screens);
  const std::string portal = platform().portal.base + "/index.html";
  // The local page and the portal page open in the local browser with type 0. The outside site,
  // and a file address outside Documents/html, open in the web browser.
  browser.openPage(localPage());
  browser.openPage(portal);
  browser.openPage("http://example.com/");
  browser.openPage("file:///etc/passwd");
  // Even when a local browser of type 2 is requested, an outside address is sent to the web
  // browser.
  browser.openLocalBrowser("http://example.com/x", 2);
  EXPECT_EQ(screens->shown,
            (std::vector<std::string>{"local 0 " + localPage(), "local 0 " + portal,
                                      "web http://example.com/", "web file:///etc/passwd",
                                      "web http://example.com/x"}));
  // Takes the screens off the shared browser, so later tests do not record into this object.
  browser.setScreens(nullptr);
}

TEST(BrowserMarkerTest, TheTypeMarkerIsAddedOnce) {
  auto once = QXBrowser::createLocalTypeBrowserURL("file:///a/b.html?gid=1#top", 2);
  EXPECT_TRUE(QXBrowser::isLocalTypeBrowserOpened(once, 2));
  EXPECT_FALSE(QXBrowser::isLocalTypeBrowserOpened(once, 0));
  // Marking an address that already carries the marker returns it unchanged.
  EXPECT_EQ(QXBrowser::createLocalTypeBrowserURL(once, 2), once);
  // The marker goes in before the fragment, so "#top" stays last.
  EXPECT_EQ(once.substr(once.size() - 4), "#top");
}

}  // namespace
}  // namespace qx::test
