// The bridge reads only trusted main-frame pages, dispatches what it reads through the class
// table, replies to the web view that asked, and bounds its work per wake-up.

#include "base/value_json.h"
#include "web/api_bridge.h"
#include "web/fake_web_view.h"
#include "web/web_fixture.h"

namespace qx::test {
namespace {

class BridgePumpTest : public WebTest {
 protected:
  BridgePumpTest() : WebTest({.portal = "http://127.0.0.1:18181"}) {}

  static Value sessionSet(const std::string& key, const Value& value) {
    return message("KestrixClient", "setSessionString:", Map{{"key", key}, {"value", value}});
  }
  static Value sessionGet(const std::string& key, const Value& callbackId) {
    return message("KestrixClient",
                   "getSessionString:", Map{{"key", key}, {"callbackId", callbackId}});
  }
};

// Two views show the same page, but the reply goes only to the view that posted, with the stored
// string written as a JSON literal.
TEST_F(BridgePumpTest, RepliesGoToTheWebViewThatAskedWithTheValueAsALiteral) {
  auto asking = openView(localPage());
  auto other = openView(localPage());
  asking->post({sessionSet("k", "v"), sessionGet("k", 7)});
  ASSERT_TRUE(
      runUntil([&] { return !asking->scriptsStartingWith("ApiBridge.onCallback").empty(); }));
  EXPECT_EQ(asking->scriptsStartingWith("ApiBridge.onCallback"),
            std::vector<std::string>{"ApiBridge.onCallback(7, \"v\")"});
  EXPECT_TRUE(other->scriptsStartingWith("ApiBridge.onCallback").empty());
}

TEST_F(BridgePumpTest, CallbackIdsAreNumbersOrStringsOnly) {
  auto view = openView(localPage());
  // Only the string with a quote, 1.5 and the string with parentheses get replies; the object,
  // array and boolean IDs get none. String IDs are JSON-quoted, so the quote is escaped and the
  // parenthesised text stays inside its string.
  view->post({sessionSet("k", "v"), sessionGet("k", "a\"b"), sessionGet("k", 1.5),
              sessionGet("k", Map{{"x", 1}}), sessionGet("k", Array{1}),
              sessionGet("k", "x);alert(1);//"), sessionGet("k", true)});
  drain();
  EXPECT_EQ(view->scriptsStartingWith("ApiBridge.onCallback"),
            (std::vector<std::string>{"ApiBridge.onCallback(\"a\\\"b\", \"v\")",
                                      "ApiBridge.onCallback(1.5, \"v\")",
                                      "ApiBridge.onCallback(\"x);alert(1);//\", \"v\")"}));
}

TEST_F(BridgePumpTest, UntrustedPagesAreNeverRead) {
  // Each URL differs from the local pages or the portal in one part: the port, the scheme, the
  // host name, a path leaving the pages directory (plain or percent-encoded), a file URL with a
  // host, the wake scheme, or nothing at all.
  const std::vector<std::string> untrusted = {
      "http://127.0.0.1:18182/index.html",   // the portal's host on another port
      "https://127.0.0.1:18181/index.html",  // another scheme
      "http://localhost:18181/index.html",   // another host name
      "http://example.com/index.html",
      "file:///etc/passwd",
      "file://" + pagesDir().string() + "/../x.html",
      "file://" + pagesDir().string() + "/%2e%2e/x.html",
      "file://remote" + pagesDir().string() + "/index.html",
      "qxnative://wake",
      "",
  };
  for (const auto& url : untrusted) {
    auto view = openView(url);
    view->post({sessionSet("k", "v"), sessionGet("k", 1)});
    // Not even a fetch may be evaluated, so nothing posted by these pages is read or answered.
    EXPECT_EQ(view->fetches, 0) << url;
    EXPECT_TRUE(view->scripts.empty()) << url;
  }
  drain();
}

TEST_F(BridgePumpTest, TrustedPagesAreTheLocalPagesAndThePortal) {
  // The portal still matches with a query and with an upper-case scheme; an empty post still costs
  // exactly one fetch.
  for (const auto& url : {localPage(), std::string("http://127.0.0.1:18181/index.html?x=1"),
                          std::string("HTTP://127.0.0.1:18181/a/b.html")}) {
    auto view = openView(url);
    view->post({});
    EXPECT_EQ(view->fetches, 1) << url;
  }
}

TEST_F(BridgePumpTest, MessagesFetchedWhileThePageChangedAreDropped) {
  auto view = openView(localPage());
  view->post({sessionSet("k", "v"), sessionGet("k", 1)});
  // The URL changes after the wake-up but before the fetch result arrives on the main queue, so
  // that result has to be discarded.
  view->navigateWithoutLoad("http://example.com/");
  drain();
  EXPECT_TRUE(view->scriptsStartingWith("ApiBridge.onCallback").empty());
}

TEST_F(BridgePumpTest, AWakeUpRunsABoundedNumberOfRounds) {
  auto view = openView(localPage());
  // With refill set, every fetch finds another message, so only the round limit stops the pump;
  // draining three times as long still counts exactly kPumpRounds fetches.
  view->refill = toJson(Value(Array{sessionSet("k", "v")}));
  view->post({sessionSet("k", "v")});
  drain(3 * QXApiBridge::kPumpRounds);
  EXPECT_EQ(view->fetches, QXApiBridge::kPumpRounds);
}

TEST_F(BridgePumpTest, ArgsCarryTheCallingWebViewAndUnknownOperationsAreSkipped) {
  auto view = openView(localPage());
  // An unknown class, an unknown method and a method name without its colon get no reply, and
  // neither does JSLog. The set still runs, so the final get answers callback 4 with x.
  view->post({message("Nobody", "downloadApp:", Map{{"callbackId", 1}}),
              message("KestrixClient", "noSuchMethod:", Map{{"callbackId", 2}}),
              message("KestrixClient", "getSessionString", Map{{"callbackId", 3}}),
              message("KestrixClient", "setSessionString:", Map{{"key", "id"}, {"value", "x"}}),
              message("ApiBridge", "JSLog:"), sessionGet("id", 4)});
  ASSERT_TRUE(runUntil([&] { return !view->scriptsStartingWith("ApiBridge.onCallback").empty(); }));
  EXPECT_EQ(view->scriptsStartingWith("ApiBridge.onCallback"),
            std::vector<std::string>{"ApiBridge.onCallback(4, \"x\")"});
}

TEST_F(BridgePumpTest, TheLibraryIsInjectedOnceAndTheWakeUpSchemeNeverNavigates) {
  auto view = openView(localPage());
  view->load(localPage());
  // On the first load of a view without the library, the probe script is followed by the injected
  // library text, so at least two scripts are expected.
  ASSERT_TRUE(runUntil([&] { return view->scripts.size() >= 2; }));
  ASSERT_TRUE(QXApiBridge::libraryText());
  EXPECT_EQ(view->scripts.back(), *QXApiBridge::libraryText());

  view->scripts.clear();
  // Once equipped is set, the probe answers true and nothing more is injected.
  view->equipped = true;
  view->load(localPage());
  drain();
  EXPECT_EQ(view->scripts, std::vector<std::string>{"typeof WebViewJavascriptBridge == 'object'"});

  // The lower-case wake URL is refused by shouldStartLoad and leaves the current URL as it was;
  // the upper-case form is not caught and loads.
  view->load("qxnative://wake");
  EXPECT_EQ(view->currentUrl(), localPage());
  view->load("QXNATIVE://wake");
  EXPECT_EQ(view->currentUrl(), "QXNATIVE://wake");
}

}  // namespace
}  // namespace qx::test
