// The native XMLHttpRequest against a loopback server playing the portal: real statuses, only
// successful GET answers cached, requests keyed by web view and id, only the portal's hosts.

#include <set>
#include <string>

#include "base/value_json.h"
#include "support/http_test_server.h"
#include "web/web_fixture.h"
#include "web/xml_http_request_dispatcher.h"

namespace qx::test {
namespace {

// Started before the sandbox, whose portal it is.
struct ServerFirst {
  // slow.json answers its first request 20 seconds late, long enough to stay in flight while a
  // test cancels it.
  ServerFirst() {
    server.serve("/data.json", ServedBody{.body = "{\"games\":[\"中文\"]}"});
    server.serve("/slow.json",
                 ServedBody{.body = "slow", .lateAnswers = 1, .lateBy = std::chrono::seconds(20)});
    server.server().Get("/missing.json", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
  }
  HttpTestServer server;
};

// ServerFirst comes first among the bases, so its server is already built when WebTest's
// constructor reads server.url("") as the portal.
class XmlHttpRequestTest : public ServerFirst, public WebTest {
 protected:
  XmlHttpRequestTest() : WebTest({.portal = server.url("")}) { view_ = openView(localPage()); }

  // Each call posts create, open, an optional cache header and send as one batch.
  void request(FakeWebView& view, int id, const std::string& method, const std::string& url,
               std::optional<std::string> body = std::nullopt, bool cacheable = true) {
    Array messages = {message("XMLHttpRequest", "create:", Map{{"id", id}}),
                      message("XMLHttpRequest", "open:",
                              Map{{"id", id},
                                  {"method", method},
                                  {"url", url},
                                  {"useragent", "PageAgent"},
                                  {"referer", nullptr}})};
    // Cacheable requests carry a zbcache-time header of 60. The keyed-request test leaves it out.
    if (cacheable)
      messages.push_back(
          message("XMLHttpRequest", "setRequestHeader:",
                  Map{{"id", id}, {"headerName", "zbcache-time"}, {"headerValue", 60}}));
    Map send{{"id", id}};
    if (body) send.set("data", *body);
    messages.push_back(message("XMLHttpRequest", "send:", send));
    view.post(messages);
  }
  // The property updates the page received, parsed.
  static std::vector<Value> updates(const FakeWebView& view) {
    std::vector<Value> found;
    const std::string prefix = "XMLHttpRequest.setProperties(";
    for (const auto& script : view.scriptsStartingWith(prefix)) {
      found.push_back(parseJson(script.substr(prefix.size(), script.size() - prefix.size() - 1))
                          .value_or(Value()));
    }
    return found;
  }
  bool waitForUpdates(const FakeWebView& view, size_t count) {
    return runUntil([&] { return updates(view).size() >= count; });
  }

  std::shared_ptr<FakeWebView> view_;
};

TEST_F(XmlHttpRequestTest, SuccessfulGetIsCachedAndTheNextGetIsAnsweredFromTheCache) {
  // The method is given in lowercase and still accepted.
  request(*view_, 1, "get", server.url("/data.json"));
  ASSERT_TRUE(waitForUpdates(*view_, 1));
  Value expected = Map{{"readyState", 4},
                       {"status", 200},
                       {"statusText", "OK"},
                       {"responseText", "{\"games\":[\"中文\"]}"},
                       {"id", 1}};
  EXPECT_EQ(updates(*view_)[0], expected);

  request(*view_, 2, "GET", server.url("/data.json"));
  ASSERT_TRUE(waitForUpdates(*view_, 2));
  EXPECT_EQ(updates(*view_)[1]["id"], Value(2));
  EXPECT_EQ(updates(*view_)[1]["responseText"], expected["responseText"]);
  // The second GET is answered from the cache: the server saw only one request, carrying the
  // useragent sent with open.
  EXPECT_EQ(server.received("/data.json").size(), 1u);
  EXPECT_EQ(server.received("/data.json")[0].header("User-Agent"), "PageAgent");

  // Each finished request is followed by a deleteObject script, two here. After that, no
  // dispatcher request stays live.
  ASSERT_TRUE(runUntil(
      [&] { return view_->scriptsStartingWith("XMLHttpRequest.deleteObject").size() == 2; }));
  EXPECT_EQ(QXXMLHttpRequestDispatcher::liveCount(), 0u);
}

TEST_F(XmlHttpRequestTest, ErrorStatusesReachThePageAndAreNotCached) {
  request(*view_, 1, "GET", server.url("/missing.json"));
  ASSERT_TRUE(waitForUpdates(*view_, 1));
  EXPECT_EQ(updates(*view_)[0]["status"], Value(404));
  EXPECT_EQ(updates(*view_)[0]["responseText"], Value("not here"));
  // Because 404 is not a success, the repeat goes to the server again, making two requests.
  request(*view_, 2, "GET", server.url("/missing.json"));
  ASSERT_TRUE(waitForUpdates(*view_, 2));
  EXPECT_EQ(updates(*view_)[1]["status"], Value(404));
  EXPECT_EQ(server.received("/missing.json").size(), 2u);
}

TEST_F(XmlHttpRequestTest, PostSendsItsBodyAndIsNeverCached) {
  request(*view_, 1, "post", server.url("/data.json"), "a=1&b=中");
  request(*view_, 2, "POST", server.url("/data.json"), "again");
  ASSERT_TRUE(waitForUpdates(*view_, 2));
  std::multiset<std::string> received;  // the two requests may arrive in either order
  for (const auto& record : server.received("/data.json"))
    received.insert(record.method + " " + record.body);
  EXPECT_EQ(received, (std::multiset<std::string>{"POST a=1&b=中", "POST again"}));
  EXPECT_EQ(updates(*view_)[0]["status"], Value(200));
}

TEST_F(XmlHttpRequestTest, RefusedMethodsAndAddressesAnswerAtOnceWithoutARequest) {
  request(*view_, 1, "PUT", server.url("/data.json"));
  request(*view_, 2, "", server.url("/data.json"));
  // A loopback address that is not the portal, and a file address, both answer status 0 without a
  // request.
  request(*view_, 3, "GET", "http://127.0.0.1:9/data.json");
  request(*view_, 4, "GET", "file:///etc/passwd");
  ASSERT_TRUE(waitForUpdates(*view_, 4));
  auto all = updates(*view_);
  EXPECT_EQ(
      all[0],
      Value(Map{
          {"readyState", 4}, {"status", 405}, {"statusText", "Method Not Allowed"}, {"id", 1}}));
  EXPECT_EQ(all[1]["status"], Value(405));
  EXPECT_EQ(all[2]["status"], Value(0));
  EXPECT_EQ(all[3]["status"], Value(0));
  // Gives any stray request time to start before confirming that the server received none.
  drain();
  EXPECT_TRUE(server.received().empty());
  EXPECT_EQ(QXXMLHttpRequestDispatcher::liveCount(), 0u);
}

TEST_F(XmlHttpRequestTest, RequestsAreKeyedByWebViewAndACreateOverALiveIdCancelsIt) {
  auto other = openView(localPage());
  // Both views use id 5 at once. The other view's answer arrives while view_'s slow request is
  // still open, so ids are separate per web view.
  request(*view_, 5, "GET", server.url("/slow.json"), std::nullopt, false);
  request(*other, 5, "GET", server.url("/data.json"), std::nullopt, false);
  ASSERT_TRUE(waitForUpdates(*other, 1));
  EXPECT_EQ(updates(*other)[0]["status"], Value(200));
  // Waits until the slow request reaches the server, so the next create really replaces a request
  // in flight.
  ASSERT_TRUE(runUntil([&] { return server.received("/slow.json").size() == 1; }));

  // Reusing id 5 on view_ cancels the slow request. After draining, only the data.json update has
  // arrived.
  request(*view_, 5, "GET", server.url("/data.json"), std::nullopt, false);
  ASSERT_TRUE(waitForUpdates(*view_, 1));
  drain();
  ASSERT_EQ(updates(*view_).size(), 1u);
  EXPECT_EQ(updates(*view_)[0]["responseText"], Value("{\"games\":[\"中文\"]}"));
  EXPECT_EQ(QXXMLHttpRequestDispatcher::liveCount(), 0u);
}

TEST_F(XmlHttpRequestTest, TheResponseCharacterSetCanBeOverridden) {
  server.serve("/gbk.txt", ServedBody{.body = "\xD6\xD0\xCE\xC4"});  // 中文 in GBK
  // No create: comes before open here. The override value selects GBK, so the four bytes are
  // decoded into the text.
  view_->post({message("XMLHttpRequest",
                       "open:", Map{{"id", 9}, {"method", "GET"}, {"url", server.url("/gbk.txt")}}),
               message("XMLHttpRequest", "overrideMimeType:",
                       Map{{"id", 9}, {"mimetype", "text/plain;=charset;=gbk"}}),
               message("XMLHttpRequest", "send:", Map{{"id", 9}})});
  ASSERT_TRUE(waitForUpdates(*view_, 1));
  EXPECT_EQ(updates(*view_)[0]["responseText"], Value("中文"));
}

}  // namespace
}  // namespace qx::test
