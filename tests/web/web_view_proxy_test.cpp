// Page images answered natively, against a loopback server: bytes as they came with the type
// they show, ":(" with 500 for what could not be had, nothing fetched in the no-image mode.

#include "web/web_view_proxy.h"

#include <optional>
#include <string>

#include "support/http_test_server.h"
#include "web/browser.h"
#include "web/web_fixture.h"

namespace qx::test {
namespace {

// The length is given explicitly because the bytes contain zeros, which would end a C string
// early.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
    "D\x01\x00;",
    43);

class WebViewProxyTest : public WebTest {
 protected:
  WebViewProxyTest() {
    // Served as text: the answer's type comes from the bytes.
    server_.serve("/spin.gif", ServedBody{.body = kGif});
    // A 404 route stands for an image that cannot be had.
    server_.server().Get("/gone.png", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
  }

  // Waits for the callback, then checks that the proxy holds no pending request. value_or returns
  // an empty response after a timeout, so the checks that follow fail instead of throwing.
  QXWebViewResponse answer(const std::string& path, QXWebViewProxy::Browser browser) {
    std::optional<QXWebViewResponse> answered;
    QXWebViewProxy::sharedInstance().answerImage(server_.url(path), browser,
                                                 [&](QXWebViewResponse r) { answered = r; });
    EXPECT_TRUE(runUntil([&] { return answered.has_value(); })) << path;
    EXPECT_EQ(QXWebViewProxy::sharedInstance().pendingCount(), 0u);
    return answered.value_or(QXWebViewResponse{});
  }

  HttpTestServer server_;
};

std::string text(const qx::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(WebViewProxyTest, BytesAsTheyCameOrAFailureEitherBrowser) {
  for (auto browser : {QXWebViewProxy::Browser::Local, QXWebViewProxy::Browser::Web}) {
    SCOPED_TRACE(browser == QXWebViewProxy::Browser::Local ? "local browser" : "web browser");
    auto gif = answer("/spin.gif", browser);
    EXPECT_EQ(gif.status, 200);
    EXPECT_EQ(gif.contentType, "image/gif");
    EXPECT_EQ(text(gif.body), kGif);

    auto gone = answer("/gone.png", browser);
    // The server's 404 is answered to the page as 500 with ":(", whatever the upstream status was.
    EXPECT_EQ(gone.status, 500);
    EXPECT_EQ(gone.contentType, "text/plain");
    EXPECT_EQ(text(gone.body), ":(");
  }
}

TEST_F(WebViewProxyTest, TheNoImageModeAnswersEmptyWithoutFetching) {
  // With flow control on, each browser gets a 200 with an empty body, and the server records no
  // request at all.
  QXBrowser::sharedInstance().flowControl(true);
  for (auto browser : {QXWebViewProxy::Browser::Local, QXWebViewProxy::Browser::Web}) {
    auto empty = answer("/spin.gif", browser);
    EXPECT_EQ(empty.status, 200);
    EXPECT_TRUE(empty.body.empty());
  }
  EXPECT_TRUE(server_.received().empty());
}

}  // namespace
}  // namespace qx::test
