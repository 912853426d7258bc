// Pages that are not the client's reach nothing, even with a copy of the page library: a page of
// another server in the local browser, the same page in a frame of a trusted page, and the same
// page in the web browser each call every operation, and no request, record or reply follows.

#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "data/data_valid_cache.h"
#include "gui/gui_fixture.h"
#include "portal/inbox.h"
#include "stats/log_collect.h"
#include "support/http_test_server.h"
#include "web/api_bridge_manager.h"

namespace qx::test {
namespace {

class UntrustedPagesTest : public GuiTest {
 protected:
  UntrustedPagesTest() {
    other_.server().Get("/evil.html",
                        [page = evilPage()](const httplib::Request&, httplib::Response& res) {
                          res.set_content(page, "text/html; charset=utf-8");
                        });
  }

  // Every operation of every page class, each with a callback, and the page's own requests.
  std::string evilPage() {
    std::string portal = portal_.baseUrl();
    std::string calls;
    for (const auto& [method, operation] : QXApiBridgeManager::pageMethods()) {
      calls += "ApiBridge.call('KestrixClient', '" + method + "', args, reply);\n";
    }
    return "<html><body><script>" + *QXApiBridge::libraryText() +
           "</script><script>\n"
           "window.replies = [];\n"
           "function reply(r) { replies.push(r); }\n"
           "var args = {identifier: 'com.kestrix.games.starharbor', versionName: '1.2',"
           " key: 'evil', value: 'evil', seconds: 600, msg: 'evil', navigationTitle: 'evil',"
           " jsonObj: {packageName: 'com.kestrix.games.starharbor', versionName: '1.2',"
           " downUrl: '" +
           portal +
           "/files/packages/x.ipa', gameName: 'evil'},"
           " info: '{\"packageName\": \"com.kestrix.games.starharbor\"}'};\n" +
           calls +
           "ApiBridge.call('ApiBridge', 'JSLog:', {msg: 'evil'}, reply);\n"
           "var x = new XMLHttpRequest(); x.open('GET', '" +
           portal +
           "/data/recommend.json');"
           " x.onreadystatechange = function () { replies.push('xhr ' + x.readyState); }; "
           "x.send();\n"
           "window.done = true;\n"
           "if (window.parent !== window) window.parent.postMessage('done', '*');\n"
           "</script></body></html>";
  }

  void expectNothingReached() {
    EXPECT_TRUE(portal_->inbox().requests().empty());
    EXPECT_EQ(QXAppMgrCore::downloadEngine().getDownloadCount(), 0u);
    EXPECT_FALSE(QXDataValidCache::defaultCache().getCache("page:evil"));
    EXPECT_TRUE(QXLogCollect::sharedInstance().logs().empty());
    EXPECT_TRUE(notices_->records().empty());
  }

  HttpTestServer other_;
};

TEST_F(UntrustedPagesTest, AnotherServersPageInTheLocalBrowser) {
  auto view = openLocalBrowser();
  load(*view, other_.url("/evil.html"));
  ASSERT_TRUE(waitForJson(*view, "window.done", "true"));
  ASSERT_TRUE(runUntil([&] { return counter_.wakeUps > 0; }));
  EXPECT_EQ(json(*view, "replies"), "[]");
  expectNothingReached();
}

TEST_F(UntrustedPagesTest, AFrameInsideATrustedPage) {
  auto view = openLocalBrowser();
  load(*view, localPage("frame.html",
                        "<html><body><script>"
                        "window.heard = [];"
                        "window.addEventListener('message', function (e) {"
                        " if (e.data == 'done') window.frameDone = true; });"
                        "</script><iframe src='" +
                            other_.url("/evil.html") + "'></iframe></body></html>"));
  ASSERT_TRUE(waitForJson(*view, "window.frameDone", "true"));
  // A round trip of the trusted page itself: whatever the frame's wake-up led to is done by then,
  // and every reply the main frame heard is recorded.
  view->evaluateScript(R"(var heardCallback = ApiBridge.onCallback;
    ApiBridge.onCallback = function (id, data) { heard.push(id); heardCallback(id, data); };
    ApiBridge.call("KestrixClient", "getImgCacheDir:", {}, function () { window.probed = true; });)");
  ASSERT_TRUE(waitForJson(*view, "window.probed", "true"));
  EXPECT_EQ(json(*view, "heard"), "[1]");
  expectNothingReached();
}

TEST_F(UntrustedPagesTest, TheWebBrowserHasNoBridge) {
  auto view = openWebBrowser();
  load(*view, other_.url("/evil.html"));
  ASSERT_TRUE(waitForJson(*view, "window.done", "true"));
  EXPECT_EQ(json(*view,
                 "typeof window.webkit == 'undefined' || !window.webkit.messageHandlers ||"
                 " !window.webkit.messageHandlers.qxnative"),
            "true");
  EXPECT_EQ(json(*view, "replies"), "[]");
  expectNothingReached();
}

}  // namespace
}  // namespace qx::test
