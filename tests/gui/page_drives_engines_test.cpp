// A real page in a real web view drives the real engines through the bridge: the portal's home page
// takes a game onto the virtual device, and package states reach the page.

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "apps/install_pkg_engine.h"
#include "base/value_json.h"
#include "gui/gui_fixture.h"
#include "support/http_test_server.h"

namespace qx::test {
namespace {

// The game the home page test taps; it is expected on the device at 1.9.
constexpr char kGame[] = "com.kestrix.games.mahjongparty";

class PageDrivesEnginesTest : public GuiTest {
 protected:
  // Scans the device's app list for a matching bundle identifier and short version string, and
  // returns false when none matches.
  bool onDevice(const std::string& identifier, const std::string& version) {
    for (const auto& app : device().browse()) {
      if (app["CFBundleIdentifier"].asString() == identifier &&
          app["CFBundleShortVersionString"].asString() == version)
        return true;
    }
    return false;
  }
  // Installs the package straight on the device. The registry learns of it only through
  // reloadRegistry.
  void installFromPortal(const std::string& identifier, const std::string& version) {
    auto package = portal_->packageFile(identifier, version);
    ASSERT_TRUE(package) << identifier;
    ASSERT_EQ(device().install(package->string()), 0);
  }
  // Starts an asynchronous reload and waits until the identifier is known and loading has ended.
  void reloadRegistry(const std::string& identifier) {
    QXAppMgrCore::appBrowserEngine().reloadAllAppsAsyn();
    ASSERT_TRUE(runUntil([&] {
      return QXAppMgrCore::appBrowserEngine().isInstalled(identifier) &&
             !QXAppMgrCore::appBrowserEngine().isLoading();
    }));
  }
};

TEST_F(PageDrivesEnginesTest, TheHomePageTakesAGameOntoTheDeviceAndHearsItInstalled) {
  auto view = openLocalBrowser();
  load(*view, QXZanboUtil::getLocalPage("index.html"));
  ASSERT_TRUE(waitForJson(*view, "document.querySelectorAll('li button').length > 0", "true"));
  // Wraps the page's state handler so every (id, version, state) is also recorded, while the page
  // still hears it and updates. It then clicks the button of the item naming the game, and returns
  // false if no item names it.
  auto clicked = json(*view, R"((function () {
    window.seen = [];
    var heard = KestrixClient.onDownloadStateChange;
    KestrixClient.onDownloadStateChange = function (id, version, state) {
      seen.push([id, version, state]);
      heard(id, version, state);
    };
    var items = document.querySelectorAll('li');
    for (var i = 0; i < items.length; i++) {
      if (items[i].textContent.indexOf('麻将派对') >= 0) {
        items[i].querySelector('button').click();
        return true;
      }
    }
    return false;
  })())");
  ASSERT_EQ(clicked, "true");

  // Sixty seconds covers the download and install on the device.
  ASSERT_TRUE(runUntil([&] { return onDevice(kGame, "1.9"); }, std::chrono::seconds(60)));
  // State 1 is what getPackageState reports, in the next test, for a game installed at the version
  // asked.
  ASSERT_TRUE(waitForJson(
      *view,
      "seen.some(function (s) { return s[0] == '" + std::string(kGame) + "' && s[2] == 1; })",
      "true"));
  // The page's button for the game turns to the open label.
  EXPECT_TRUE(
      waitForJson(*view,
                  "Array.prototype.some.call(document.querySelectorAll('li'), function (li) {"
                  " return li.textContent.indexOf('麻将派对') >= 0 && "
                  "li.querySelector('button').textContent == '打开'; })",
                  "true"));
}

TEST_F(PageDrivesEnginesTest, PackageStatesReachThePage) {
  installFromPortal("com.kestrix.games.starharbor", "1.2");
  // Installed at 2.0, while the case below asks about 2.2.
  installFromPortal("com.kestrix.games.zombiewall", "2.0");
  installFromPortal("com.kestrix.games.moonblade", "1.1");
  reloadRegistry("com.kestrix.games.moonblade");
  reloadRegistry("com.kestrix.games.starharbor");
  auto ready = std::make_shared<QXDownloadRecord>();
  ready->identifier.set("com.kestrix.games.dragonvale");
  ready->versionString.set("2.1");
  ready->gameID.set("com.kestrix.games.dragonvale_2.1");
  // A record in the install engine only, expected to report state 5.
  QXAppMgrCore::installPkgEngine().addPkgRecord(ready);
  auto paused = std::make_shared<QXDownloadRecord>();
  paused->identifier.set("com.kestrix.games.ninjadash");
  paused->versionString.set("1.3");
  paused->gameID.set("com.kestrix.games.ninjadash_1.3");
  // A transfer that never gets its answer, so the pause always comes first.
  HttpTestServer stalling;
  stalling.serve("/ninjadash.ipa",
                 ServedBody{.body = "x", .lateAnswers = 100, .lateBy = std::chrono::seconds(30)});
  paused->url.set(stalling.url("/ninjadash.ipa"));
  QXAppMgrCore::downloadEngine().addWithDownloadRecord(paused);
  QXAppMgrCore::downloadEngine().pauseWithGameID(paused->gameID.get());
  // Set after the pause; the reply's cursize is expected to carry it as 777.
  paused->tempLenth = 777;

  auto view = openLocalBrowser();
  load(*view, localPage("states.html", "<html><body>states</body></html>"));
  struct Case {
    std::string identifier, version, reply;
  };
  // Each case pairs the identifier and version asked with the exact reply JSON expected. Absent,
  // installed, ready to install, paused and the other states each come from the setup above.
  const std::vector<Case> cases = {
      {"com.kestrix.games.nothing", "1.0", R"({"state":0})"},
      {"com.kestrix.games.starharbor", "1.2", R"({"state":1})"},
      {"com.kestrix.games.zombiewall", "2.2", R"({"state":2})"},
      {"com.kestrix.games.ninjadash", "1.3", R"({"state":4,"cursize":777})"},
      {"com.kestrix.games.dragonvale", "2.1", R"({"state":5})"},
      {"com.kestrix.games.moonblade", "1.1", R"({"state":10})"},
  };
  ASSERT_TRUE(json(*view, "window.replies = {}"));
  // Every question is asked before any reply is awaited. Each reply is stored under its
  // identifier, so the order of answers does not matter.
  for (const auto& c : cases) {
    view->evaluateScript("ApiBridge.call('KestrixClient', 'getPackageState:', {identifier: '" +
                         c.identifier + "', versionName: '" + c.version +
                         "'}, function (r) { replies['" + c.identifier + "'] = r; })");
  }
  for (const auto& c : cases) {
    EXPECT_TRUE(waitForJson(*view, "replies['" + c.identifier + "']", c.reply)) << c.identifier;
  }
}

}  // namespace
}  // namespace qx::test
