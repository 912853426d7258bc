// The network engine against a loopback server: states, statuses, blocked URLs, redirects,
// cancelling and the POST forms.

#include "net/network.h"

#include <gtest/gtest.h>

#include "core/util_file.h"
#include "support/http_test_server.h"
#include "support/sandbox_platform.h"

namespace qx {
namespace {

// Remembers every call it hears: the state, or -1 for a progress step.
class Recorder final : public QXRequestResponder {
 public:
  // Records -1 whenever either progress flag is set, even if the state also changed; otherwise it
  // records the state as an int. last keeps the latest request so tests can read its final state.
  void handleRequest(const QXRequestPtr& request) override {
    heard.push_back(request->sendProgressed() || request->recvProgressed()
                        ? -1
                        : static_cast<int>(request->state()));
    last = request;
  }
  // False until the first callback arrives, since last starts null. After that it follows isFinal
  // of the most recent request heard.
  bool ended() const { return last && last->isFinal(); }
  std::vector<int> heard;
  QXRequestPtr last;
};

class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets three routes: /status/N answers with status N and the six-byte body "answer",
    // /moved redirects to /status/200, and /echo echoes what it was posted.
    http_.server().Get("/status/(\\d+)",
                       [](const httplib::Request& request, httplib::Response& response) {
                         response.status = std::stoi(request.matches[1]);
                         response.set_content("answer", "text/plain");
                       });
    http_.server().Get("/moved", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/status/200");
    });
    http_.server().Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
      std::string text = request.body;
      // Every multipart part, field or file, lands in request.files and is appended as
      // |name=content after the body. The files case below relies on this to see "|k=v".
      for (const auto& [name, file] : request.files) text += "|" + name + "=" + file.content;
      response.set_content(text, "text/plain");
    });
  }
  std::string url(const std::string& path) const { return http_.url(path); }
  size_t hits() const { return http_.received().size(); }
  // Returns runUntil's result, so false means the loop stopped before the responder heard a final
  // state.
  bool waitFor(const std::shared_ptr<Recorder>& responder) {
    return sandbox_.runUntil([&] { return responder->ended(); });
  }

  test::SandboxPlatform sandbox_;
  test::HttpTestServer http_;
};

TEST_F(NetworkTest, SuccessfulGetWalksThroughTheStatesInOrder) {
  auto responder = std::make_shared<Recorder>();
  auto request = responder->GET(url("/status/200"));
  ASSERT_TRUE(request);
  EXPECT_TRUE(responder->requestingURL(url("/status/200")));
  ASSERT_TRUE(waitFor(responder));

  // At least SENDING, RECVING and SUCCEED are heard. Any progress calls sit between RECVING and
  // the last entry.
  ASSERT_GE(responder->heard.size(), 3u);
  EXPECT_EQ(responder->heard.front(), QXRequest::STATE_SENDING);
  EXPECT_EQ(responder->heard[1], QXRequest::STATE_RECVING);
  EXPECT_EQ(responder->heard.back(), QXRequest::STATE_SUCCEED);
  // Checks that every entry from index 2 up to the one before last is a progress step (-1). With
  // exactly three entries the loop does not run.
  for (size_t i = 2; i + 1 < responder->heard.size(); ++i) EXPECT_EQ(responder->heard[i], -1);
  EXPECT_EQ(request->responseString(), "answer");
  EXPECT_EQ(request->errorCode(), 0);
  // Timestamps must not go backwards: init ≤ send ≤ done.
  EXPECT_LE(request->initTimeStamp(), request->sendTimeStamp());
  EXPECT_LE(request->sendTimeStamp(), request->doneTimeStamp());
  EXPECT_FALSE(responder->requestingURL());
  // 6 is the byte length of the body "answer".
  EXPECT_EQ(QXNetwork::defaultQueue().bytesDownload(), 6u);
}

TEST_F(NetworkTest, StatusesOtherThan200EndFailedAndOnlyClientErrorsBlock) {
  struct Case {
    const char* path;
    std::int32_t errorCode;
    bool blocks;
  };
  // Only a 200 succeeds. 204 and 500 also end FAILED with error code 0, but only the 4xx statuses
  // put the URL on the blocked list. The redirect fails with -1.
  const Case cases[] = {
      {"/status/404", 0, true},  {"/status/403", 0, true}, {"/status/500", 0, false},
      {"/status/204", 0, false}, {"/moved", -1, false},  // the redirect is not followed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto responder = std::make_shared<Recorder>();
    ASSERT_TRUE(responder->GET(url(c.path)));
    ASSERT_TRUE(waitFor(responder));
    EXPECT_EQ(responder->last->state(), QXRequest::STATE_FAILED);
    EXPECT_EQ(responder->last->errorCode(), c.errorCode);
    EXPECT_EQ(QXNetwork::defaultQueue().isBlocked(url(c.path)), c.blocks);
  }
  // No case requested /status/200 directly, so any hit there could only have come from following
  // the redirect.
  EXPECT_TRUE(http_.received("/status/200").empty());  // the redirect was not followed
}

TEST_F(NetworkTest, ClientErrorBlocksGetsFor300Seconds) {
  auto responder = std::make_shared<Recorder>();
  ASSERT_TRUE(responder->GET(url("/status/404")));
  ASSERT_TRUE(waitFor(responder));

  // The GET is refused with nullptr right after the 404 and still at 299 seconds.
  EXPECT_EQ(responder->GET(url("/status/404")), nullptr);
  sandbox_.clock().advance(299);
  EXPECT_EQ(responder->GET(url("/status/404")), nullptr);
  auto poster = std::make_shared<Recorder>();
  EXPECT_TRUE(poster->POST(url("/status/404"), "still sent"));  // POST is never refused
  // 299 + 1 = 300 seconds after the failure, the block has lapsed and a GET is accepted again.
  sandbox_.clock().advance(1);
  auto again = std::make_shared<Recorder>();
  ASSERT_TRUE(again->GET(url("/status/404")));
  EXPECT_TRUE(waitFor(again));
}

TEST_F(NetworkTest, CancellingTellsOnlyRequestsStillRunning) {
  auto waiting = std::make_shared<Recorder>();
  auto request = waiting->GET(url("/status/200"));  // its start waits for the 0.1 s delay
  // Cancelled before its delayed start, the request hears exactly one call, CANCELLED, and never
  // SENDING.
  waiting->cancelRequests();
  ASSERT_EQ(waiting->heard, std::vector<int>{QXRequest::STATE_CANCELLED});
  EXPECT_FALSE(waiting->requestingURL());

  auto done = std::make_shared<Recorder>();
  auto finished = done->GET(url("/status/200"));
  ASSERT_TRUE(waitFor(done));
  const auto heard = done->heard;
  // Cancelling a request that already finished must add no callback and must not change its
  // SUCCEED state.
  QXNetwork::defaultQueue().cancelRequest(finished);
  EXPECT_EQ(done->heard, heard);
  EXPECT_EQ(finished->state(), QXRequest::STATE_SUCCEED);

  // Runs the loop for 300 ms, well past the 0.1 s start delay, so a request still queued would
  // have reached the server by now. The one hit is the GET from done.
  sandbox_.runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(hits(), 1u);  // the cancelled one never went out
}

TEST(Network, OfflineEngineMakesNoRequest) {
  test::SandboxPlatform sandbox;
  // Switches the shared default queue offline. Both GET and POST must then return nullptr, and the
  // queue reports no network in use.
  QXNetwork::defaultQueue().online = false;
  auto responder = std::make_shared<Recorder>();
  EXPECT_EQ(responder->GET("http://127.0.0.1:9/status/200"), nullptr);
  EXPECT_EQ(responder->POST("http://127.0.0.1:9/echo", "x"), nullptr);
  EXPECT_FALSE(QXNetwork::defaultQueue().isNetworkInUse());
}

TEST_F(NetworkTest, PostFormsCarryTheirFieldsAndFiles) {
  struct Case {
    const char* label;
    std::function<QXRequestPtr(QXRequestResponder&)> post;
    std::vector<std::string> expected;  // pieces of the echoed body
  };
  const std::string target = url("/echo");
  const Case cases[] = {
      {"text", [&](QXRequestResponder& r) { return r.POST(target, "plain body"); }, {"plain body"}},
      {"params",
       [&](QXRequestResponder& r) {
         // A flat key, value list; the test only checks that a=1 and b=two reach the echo.
         return r.POSTParams(target, {"a", "1", "b", "two", std::nullopt, "x"});
       },
       {"a=1", "b=two"}},
      {"files",
       [&](QXRequestResponder& r) {
         return r.POSTFilesParams(target, {{"report.txt", "file text"}}, {"k", "v"});
       },
       {"report.txt=file text", "|k=v"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto responder = std::make_shared<Recorder>();
    ASSERT_TRUE(c.post(*responder));
    ASSERT_TRUE(waitFor(responder));
    ASSERT_EQ(responder->last->state(), QXRequest::STATE_SUCCEED);
    for (const auto& piece : c.expected)
      EXPECT_NE(responder->last->responseString().find(piece), std::string::npos) << piece;
  }
  // The test expects the uploaded part to leave a file named report.txt under the data path.
  EXPECT_TRUE(std::filesystem::exists(QXUtilFile::dataPath("report.txt")));

  // A part named with a path is not written anywhere, inside or outside the documents directory.
  auto escaping = std::make_shared<Recorder>();
  ASSERT_TRUE(escaping->POSTFiles(target, {{"../escaped.txt", "bad"}, {"sub/inner.txt", "bad"}}));
  ASSERT_TRUE(waitFor(escaping));
  // dataPath("report.txt").parent_path() is the data directory, and one more parent_path is where
  // "../escaped.txt" would resolve.
  EXPECT_FALSE(std::filesystem::exists(
      QXUtilFile::dataPath("report.txt").parent_path().parent_path() / "escaped.txt"));
  EXPECT_FALSE(std::filesystem::exists(QXUtilFile::dataPath("sub")));
  // The posts above must have been counted as uploaded bytes.
  EXPECT_GT(QXNetwork::defaultQueue().bytesUpload(), 0u);
}

}  // namespace
}  // namespace qx
