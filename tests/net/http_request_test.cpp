// Headers, compression, redirects, time-outs, hooks and the failure texts of single requests.

#include <zlib.h>

#include "http_fixture.h"
#include "net/http/http_form_request.h"

using namespace std::chrono_literals;

namespace qx::test {
namespace {

TEST_F(HttpTest, BuildsTheHeadersOfEveryRequest) {
  server.server().Get("/cookie", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "session=abc; Path=/");
    res.set_content("ok", "text/plain");
  });
  server.serve("/plain", {.body = "x"});
  // The default agent applies to later requests of the process; setUserAgentString overrides it
  // for one request.
  HttpRequest::setDefaultUserAgentString("KestrixClient/1.5");
  // The cookie set by /cookie is sent back on the next request to the same server, without its
  // attributes.
  run(HttpRequest::create(server.url("/cookie")));
  run(HttpRequest::create(server.url("/plain")));
  auto own = HttpRequest::create(server.url("/plain"));
  own->setUserAgentString("Own/2");
  own->setAllowCompressedResponse(false);
  run(own);

  auto sent = server.received("/plain");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Cookie"), "session=abc");
  EXPECT_EQ(sent[0].header("User-Agent"), "KestrixClient/1.5");
  // By default a request offers gzip and asks for no range; with compression turned off it sends
  // no Accept-Encoding at all.
  EXPECT_EQ(sent[0].header("Accept-Encoding"), "gzip");
  EXPECT_EQ(sent[0].header("Range"), "");
  EXPECT_EQ(sent[1].header("User-Agent"), "Own/2");
  EXPECT_EQ(sent[1].header("Accept-Encoding"), "");
}

TEST_F(HttpTest, CompressedRequestBodyIsSentAsGzip) {
  std::string received, encoding;
  server.server().Post("/upload", [&](const httplib::Request& req, httplib::Response& res) {
    received = req.body;  // the server inflates a gzip body itself, and refuses a broken one
    encoding = req.get_header_value("Content-Encoding");
    res.set_content("ok", "text/plain");
  });
  auto request = HttpRequest::create(server.url("/upload"));
  request->setRequestMethod("POST");
  request->appendPostData("statistics ");
  request->appendPostData("records");
  // The two appended pieces form one body before compression; the server inflating it to the
  // joined text shows the gzip body is whole.
  request->setShouldCompressRequestBody(true);
  auto recorder = run(request);
  EXPECT_EQ(recorder->events.back(), "finished");
  EXPECT_EQ(encoding, "gzip");
  EXPECT_EQ(received, "statistics records");
}

TEST_F(HttpTest, UploadProgressCountsTheWholeBody) {
  server.server().Post("/up", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(req.body.size()), "text/plain");
  });
  struct Upload : HttpProgressDelegate {
    void requestDidSendBytes(const HttpRequestPtr&, std::int64_t bytes) override { sent += bytes; }
    void requestIncrementUploadSizeBy(const HttpRequestPtr&, std::int64_t bytes) override {
      size += bytes;
    }
    // The last fraction set must be exactly 1 once the body has gone out.
    void setProgress(double fraction) override { last = fraction; }
    std::int64_t sent = 0, size = 0;
    double last = 0;
  };
  auto upload = std::make_shared<Upload>();
  const std::string body = pattern(2 * 1024 * 1024);
  auto request = HttpRequest::create(server.url("/up"));
  request->setRequestMethod("POST");
  request->appendPostData(body);
  request->addRequestHeader("Content-Type", "application/octet-stream");  // the server caps forms
  request->setUploadProgressDelegate(upload);
  run(request);
  EXPECT_EQ(request->responseStatusCode(), 200);
  EXPECT_EQ(request->responseString(), std::to_string(body.size()));
  EXPECT_EQ(upload->sent, static_cast<std::int64_t>(body.size()));
  // The whole size is announced once and every byte sent is reported, both equal to the 2 MiB
  // body.
  EXPECT_EQ(upload->size, static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(upload->last, 1.0);
  EXPECT_EQ(request->totalBytesSent(), static_cast<std::int64_t>(body.size()));
}

TEST_F(HttpTest, GzipAnswersAreInflatedInMemoryAndIntoTheDestination) {
  std::string text = pattern(200 * 1024);
  server.serve("/data.json", {.body = text, .gzip = true});
  auto inMemory = HttpRequest::create(server.url("/data.json"));
  run(inMemory);
  EXPECT_EQ(inMemory->responseString(), text);
  // totalBytesRead counts the compressed bytes received, not the inflated length of the text.
  EXPECT_EQ(inMemory->totalBytesRead(), static_cast<std::int64_t>(gzipText(text).size()));

  auto toFile = HttpRequest::create(server.url("/data.json"));
  toFile->setDownloadDestinationPath(dir / "data.json");
  EXPECT_EQ(run(toFile)->events.back(), "finished");
  EXPECT_EQ(readFile(dir / "data.json"), text);
  // A file download without a temporary path set still uses one, and it is gone after the move.
  EXPECT_FALSE(std::filesystem::exists(toFile->temporaryFileDownloadPath()));

  // A resumable download asks for plain bytes; a compressed answer is refused, not inflated.
  auto resumable = HttpRequest::create(server.url("/data.json"));
  resumable->setDownloadDestinationPath(dir / "resumable.json");
  resumable->setAllowResumeForFileDownloads(true);
  // The failure text names the URL and the encoding that was not asked for.
  EXPECT_EQ(run(resumable)->events.back(),
            "failed: The server sent '" + server.url("/data.json") +
                "' with Content-Encoding gzip, which was not asked for");
  // Nothing reaches the destination when the answer is refused.
  EXPECT_FALSE(std::filesystem::exists(dir / "resumable.json"));
}

TEST_F(HttpTest, RedirectsKeepMethodAndBodyOnlyFor307) {
  server.server().Post(R"(/from/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // The status comes from the path, so one handler serves 301, 302, 303, 307 and 308.
    res.status = std::stoi(req.matches[1]);
    res.set_header("Location", "/to");
  });
  auto echo = [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.method + " " + req.body, "text/plain");
  };
  server.server().Get("/to", echo);
  server.server().Post("/to", echo);

  struct Case {
    int status;
    std::string atTarget;
  };
  // Only 307 keeps POST and its body at the target; the other statuses arrive as a GET with an
  // empty body.
  for (const Case& c : {Case{301, "GET "}, Case{302, "GET "}, Case{303, "GET "},
                        Case{307, "POST form=1"}, Case{308, "GET "}}) {
    SCOPED_TRACE(c.status);
    auto request = HttpRequest::create(server.url("/from/" + std::to_string(c.status)));
    request->setRequestMethod("POST");
    request->appendPostData("form=1");
    auto recorder = run(request);
    EXPECT_EQ(request->responseString(), c.atTarget);
    EXPECT_EQ(request->finalURL(), server.url("/to"));
    // Each redirect is reported once, before the target's headers, and finalURL is the target's.
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"started", "redirect " + server.url("/to"), "headers 200",
                                        "data", "finished"}));
  }
}

TEST_F(HttpTest, RedirectHookCanEndTheRequest) {
  server.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/elsewhere");
  });
  server.serve("/elsewhere", {.body = "x"});
  struct Stopper : Recorder {
    bool silently = false;
    void requestWillRedirectToURL(const HttpRequestPtr& r, const std::string& url) override {
      Recorder::requestWillRedirectToURL(r, url);
      // Cancelling inside the redirect callback stops the request before it follows Location.
      silently ? r->clearDelegatesAndCancel() : r->cancel();
    }
  };
  for (bool silently : {false, true}) {
    auto stopper = std::make_shared<Stopper>();
    stopper->silently = silently;
    auto request = HttpRequest::create(server.url("/moved"));
    request->setDelegate(stopper);
    request->startAsynchronous();
    ASSERT_TRUE(runUntil([&] { return request->isFinished(); }));
    runUntil([] { return false; }, 50ms);  // anything still queued for the main queue runs
    std::vector<std::string> expected{"started", "redirect " + server.url("/elsewhere")};
    if (!silently) expected.push_back("failed: The request was cancelled");
    EXPECT_EQ(stopper->events, expected);
  }
  // Neither pass reached the redirect target.
  EXPECT_TRUE(server.received("/elsewhere").empty());
}

TEST_F(HttpTest, RetriesAfterTimeOutsThenGivesUp) {
  struct Case {
    int retries;
    std::string outcome;
    std::size_t requests;
  };
  for (const Case& c : {Case{2, "finished", 3}, Case{1, "failed: The request timed out", 2}}) {
    SCOPED_TRACE(c.retries);
    std::string path = "/late" + std::to_string(c.retries);
    // The first two answers come 5 s late, past the 0.4 s time-out, and the third is on time: with
    // 2 retries the third attempt succeeds after 3 requests; with 1 retry both attempts time out
    // after 2 requests.
    server.serve(path, {.body = "finally", .lateAnswers = 2, .lateBy = 5s});
    auto request = HttpRequest::create(server.url(path));
    request->setTimeOutSeconds(0.4);
    request->setNumberOfTimesToRetryOnTimeout(c.retries);
    auto recorder = run(request);
    EXPECT_EQ(recorder->events.front(), "started");
    EXPECT_EQ(recorder->events.back(), c.outcome);
    EXPECT_EQ(server.received(path).size(), c.requests);
  }
}

TEST_F(HttpTest, FailureTexts) {
  server.server().Get("/loop", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    // Redirects to itself, so only the redirect limit ends the request.
    res.set_header("Location", "/loop");
  });
  server.server().Get("/private", [](const httplib::Request&, httplib::Response& res) {
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"portal\"");
  });
  server.serve("/slow", {.body = "x", .lateAnswers = 1, .lateBy = 5s});
  server.serve("/file", {.body = "x"});
  // A non-empty directory at the destination makes the final move fail after a successful
  // download.
  std::filesystem::create_directories(dir / "occupied" / "inside");

  struct Case {
    std::string url;
    std::string text;
    std::filesystem::path destination = {};
  };
  auto tmp = (dir / "file.tmp").string();
  auto dest = (dir / "occupied").string();
  // A string that is not a URL and an ftp scheme both fail before any connection is made; port 1
  // on loopback refuses the connection.
  std::vector<Case> cases = {
      {"not a url", "Unable to create request (bad url?)"},
      {"ftp://127.0.0.1/file", "Unable to create request (bad url?)"},
      {"http://127.0.0.1:1/", "A connection failure occurred"},
      {server.url("/slow"), "The request timed out"},
      {server.url("/loop"), "The request failed because it redirected too many times"},
      {server.url("/private"), "Authentication needed"},
      {server.url("/file"), "Failed to move file from '" + tmp + "' to '" + dest + "'",
       dir / "occupied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto request = HttpRequest::create(c.url);
    request->setTimeOutSeconds(0.4);
    if (!c.destination.empty()) {
      request->setDownloadDestinationPath(c.destination);
      request->setTemporaryFileDownloadPath(tmp);
    }
    auto recorder = run(request);
    EXPECT_EQ(recorder->events.back(), "failed: " + c.text);
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->description, c.text);
  }
  // The first request plus one per followed redirect: kMaxRedirects redirects are followed before
  // the request gives up.
  EXPECT_EQ(server.received("/loop").size(), 1u + HttpRequest::kMaxRedirects);
  EXPECT_EQ(readFile(tmp), "x");  // the failed move keeps the download
}

TEST_F(HttpTest, StatusesOutsideTwoHundredFinishAndNeverTouchTheFiles) {
  server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no such package", "text/plain");
  });
  writeFile(dir / "pkg.tmp", "partial");
  auto request = HttpRequest::create(server.url("/missing"));
  request->setDownloadDestinationPath(dir / "pkg");
  request->setTemporaryFileDownloadPath(dir / "pkg.tmp");
  // Resume is allowed and a partial file exists, yet the 404 leaves the partial file as it was and
  // its body goes to memory.
  request->setAllowResumeForFileDownloads(true);
  // A status outside 2xx is a finished request, not a failure.
  EXPECT_EQ(run(request)->events.back(), "finished");
  EXPECT_EQ(request->responseStatusCode(), 404);
  EXPECT_EQ(request->responseString(), "no such package");
  EXPECT_EQ(readFile(dir / "pkg.tmp"), "partial");
  EXPECT_FALSE(std::filesystem::exists(dir / "pkg"));
}

TEST_F(HttpTest, SynchronousRequestOnTheMainThreadRunsItsCallbacksBeforeReturning) {
  server.serve("/sync", {.body = "now"});
  auto recorder = std::make_shared<Recorder>();
  auto request = HttpRequest::create(server.url("/sync"));
  request->setDelegate(recorder);
  std::vector<std::string> seenOnReturn;
  // Posted to the loop so startSynchronous runs on the main thread; the events copied right after
  // it returns show every callback already delivered.
  loop->post([&] {
    request->startSynchronous();
    seenOnReturn = recorder->events;
  });
  ASSERT_TRUE(runUntil([&] { return request->isFinished() && !seenOnReturn.empty(); }));
  EXPECT_EQ(seenOnReturn, (std::vector<std::string>{"started", "headers 200", "data", "finished"}));
  EXPECT_FALSE(recorder->offMainCall);
  EXPECT_EQ(request->responseString(), "now");
}

TEST_F(HttpTest, SynchronousRequestOffTheMainThreadBlocksItsCaller) {
  server.serve("/sync", {.body = "later"});
  auto request = HttpRequest::create(server.url("/sync"));
  std::string seen;
  std::thread caller([&] {
    request->startSynchronous();
    seen = request->responseString();
  });
  // The main thread only joins and never runs the loop, so the request completes without the main
  // queue being served.
  caller.join();
  EXPECT_EQ(seen, "later");
}

TEST_F(HttpTest, FormRequestsEncodeFieldsAndFileParts) {
  std::map<std::string, std::string> fields;
  std::string contentType, fileName, fileContent;
  server.server().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
    contentType = req.get_header_value("Content-Type");
    // Urlencoded fields arrive as params; multipart parts without a file name are fields too, and
    // the part with a name is the file.
    for (const auto& [name, value] : req.params) fields[name] = value;
    for (const auto& [name, file] : req.files) {
      if (file.filename.empty()) {
        fields[name] = file.content;
      } else {
        fileName = file.filename;
        fileContent = file.content;
      }
    }
    res.set_content("ok", "text/plain");
  });
  auto encoded = HttpFormRequest::create(server.url("/form"));
  // Values alone give a urlencoded body; the space, '&' and '=' in the value must survive escaping
  // for the server to split the fields correctly.
  encoded->setPostValue("kwd", "a b&c=d");
  encoded->addPostValue("n", "1");
  run(encoded);
  EXPECT_EQ(contentType.rfind("application/x-www-form-urlencoded", 0), 0u);
  EXPECT_EQ(fields, (std::map<std::string, std::string>{{"kwd", "a b&c=d"}, {"n", "1"}}));

  fields.clear();
  writeFile(dir / "crash.log", "stack\n\x01\x02");
  auto multipart = HttpFormRequest::create(server.url("/form"));
  multipart->setPostValue("uuid", "U-1");
  // Adding a file switches the body to multipart/form-data; the part keeps the file's own name and
  // its bytes, including the control characters, unchanged.
  multipart->addFile(dir / "crash.log", "log");
  run(multipart);
  EXPECT_EQ(contentType.rfind("multipart/form-data", 0), 0u);
  EXPECT_EQ(fields, (std::map<std::string, std::string>{{"uuid", "U-1"}}));
  EXPECT_EQ(fileName, "crash.log");
  EXPECT_EQ(fileContent, "stack\n\x01\x02");
}

}  // namespace
}  // namespace qx::test
