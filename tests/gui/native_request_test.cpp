// A local page reads the portal through the client's XMLHttpRequest, and values the client places
// into the page's scripts arrive intact.

#include "gui/gui_fixture.h"
#include "portal/inbox.h"

namespace qx::test {
namespace {

class NativeRequestTest : public GuiTest {
 protected:
  // Loads a page whose request() stores, per name, the status and whether the body was non-empty.
  // A cacheable request also sets the zbcache-time header.
  std::shared_ptr<gtk_host::GtkWebView> page() {
    auto view = openLocalBrowser();
    load(*view, localPage("requests.html", R"(<html><body><script>
      window.results = {};
      function request(name, method, url, cacheable, body) {
        var x = new XMLHttpRequest();
        x.open(method, url);
        if (cacheable) x.setRequestHeader("zbcache-time", "60");
        x.onreadystatechange = function () {
          if (x.readyState == 4) results[name] = [x.status, x.responseText.length > 0];
        };
        x.send(body);
      }
    </script></body></html>)"));
    return view;
  }
  // Builds the call by joining strings. Name, method and path sit inside single quotes as they
  // are, so they must hold no quote. The body is inserted as a script expression, and null by
  // default sends none.
  void request(gtk_host::GtkWebView& view, const std::string& name, const std::string& method,
               const std::string& path, bool cacheable, const std::string& body = "null") {
    view.evaluateScript("request('" + name + "', '" + method + "', '" + portal_.baseUrl() + path +
                        "', " + (cacheable ? "true" : "false") + ", " + body + ")");
  }
};

TEST_F(NativeRequestTest, StatusesCachingAndMethods) {
  auto view = page();
  // The client's XMLHttpRequest is recognised in the page by its setProperties member.
  ASSERT_EQ(json(*view, "XMLHttpRequest.setProperties !== undefined"), "true");

  request(*view, "first", "GET", "/data/recommend.json", true);
  ASSERT_TRUE(waitForJson(*view, "results.first", "[200,true]"));
  request(*view, "cached", "GET", "/data/recommend.json", true);
  ASSERT_TRUE(waitForJson(*view, "results.cached", "[200,true]"));
  // The second cacheable GET of the same address is answered without reaching the portal, so the
  // portal counts one request.
  EXPECT_EQ(portal_->inbox().count("/data/recommend.json"), 1u);

  request(*view, "missing", "GET", "/data/nothing.json", true);
  ASSERT_TRUE(waitForJson(*view, "results.missing && results.missing[0]", "404"));
  request(*view, "again", "GET", "/data/nothing.json", true);
  ASSERT_TRUE(waitForJson(*view, "results.again && results.again[0]", "404"));
  // A 404 is not reused: both requests reach the portal.
  EXPECT_EQ(portal_->inbox().count("/data/nothing.json"), 2u);

  request(*view, "post", "POST", std::string("/getgameinfo.html?") + kTestIdentityQuery, true,
          "'[1001]'");
  ASSERT_TRUE(waitForJson(*view, "results.post", "[200,true]"));
  auto posted = portal_->inbox().last("/getgameinfo.html");
  ASSERT_TRUE(posted);
  // A POST with a body reaches the portal as a POST even when marked cacheable.
  EXPECT_EQ(posted->method, "POST");

  request(*view, "put", "PUT", "/data/recommend.json", false);
  ASSERT_TRUE(waitForJson(*view, "results.put", "[405,false]"));
  // A PUT is refused with 405 and an empty body without reaching the portal. The count stays at
  // the one GET from above.
  EXPECT_EQ(portal_->inbox().count("/data/recommend.json"), 1u);
}

TEST_F(NativeRequestTest, ValuesReachThePageIntact) {
  auto view = page();
  // Quotes, backslashes, a closing script tag, the U+2028 and U+2029 separators, non-ASCII text,
  // and a quote that would end a script string.
  const std::string values =
      R"(["quote \" '", "back\\slash\\", "</script><script>alert(1)</script>",)"
      R"( "line\u2028para\u2029", "emoji 🎮 中文", "');alert(1);//"])";
  ASSERT_TRUE(json(*view, "window.values = " + values));
  // Each value is stored through the bridge and read back under its own key. The reply is written
  // to the matching slot of echoed.
  view->evaluateScript(R"(window.echoed = [];
    values.forEach(function (v, i) {
      ApiBridge.call("KestrixClient", "setSessionString:", {key: "k" + i, value: v});
      ApiBridge.call("KestrixClient", "getSessionString:", {key: "k" + i},
                     function (back) { echoed[i] = back; });
    });)");
  // Replies fill echoed by index, possibly out of order, so the wait needs every slot filled and
  // not only the right length.
  ASSERT_TRUE(waitForJson(
      *view,
      "echoed.length == values.length && echoed.every(function (e) { return e !== undefined; })",
      "true"));
  // Both arrays are compared as JSON, so any change to a single character fails.
  EXPECT_EQ(json(*view, "echoed"), json(*view, "values"));
}

}  // namespace
}  // namespace qx::test
