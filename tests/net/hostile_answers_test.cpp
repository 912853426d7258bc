// Servers that answer too much, too slowly, encoded when asked not to, or not at all: every
// transfer ends within its bounds, says why, and keeps the partial file it may resume from.

#include <optional>

#include "http_fixture.h"

using namespace std::chrono_literals;

namespace qx::test {
namespace {

constexpr std::int64_t kCap = 1 << 20;

struct HostileAnswer {
  const char* name;
  std::function<void(HttpTestServer&)> serve;  // serves "/answer"
  bool file = false;                // a resumable file download, else an answer in memory
  std::string partial;              // the temporary file before the request
  std::string ending;               // the last event: "finished", or part of "failed: <why>"
  std::optional<std::string> kept;  // the temporary file afterwards (nullopt: not checked)
  int requests = 1;                 // attempts the server saw
  std::int64_t maxFileBytes = 0;    // the size announced elsewhere (the portal's)
};

// A body that comes one byte at a time, far below any useful speed, until the client gives up.
void trickle(HttpTestServer& server) {
  server.server().Get("/answer", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      std::this_thread::sleep_for(20ms);  // the hostile server's pace
      return offset < 500 && sink.write("x", 1);
    });
  });
}

// A body of unannounced length (chunked) that goes on and on.
void endless(HttpTestServer& server) {
  server.server().Get("/answer", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      return offset < (64 << 20) && sink.write(std::string(1000, 'x').data(), 1000);
    });
  });
}

class HostileAnswers : public HttpTest {
 protected:
  HostileAnswers() : saved_(HttpRequest::limits()) {
    HttpLimits limits;
    limits.maxAnswerBytes = kCap;
    limits.lowSpeedSeconds = 1;
    limits.headerSeconds = 0.5;
    limits.connectionRetries = 2;
    limits.firstRetryDelaySeconds = 0.01;
    HttpRequest::setLimits(limits);
  }
  ~HostileAnswers() override { HttpRequest::setLimits(saved_); }

  HttpLimits saved_;
};

TEST_F(HostileAnswers, EndWithinTheirBoundsAndSayWhy) {
  const std::string body = pattern(5000);
  const std::vector<HostileAnswer> table = {
      {"gzip bomb in memory",
       [](HttpTestServer& s) {
         s.serve("/answer", {.body = std::string(2 * kCap, 'a'), .gzip = true});
       },
       false, "", "gzip: the data inflates to more than 1048576 bytes"},
      {"answer larger than the cap",
       [](HttpTestServer& s) { s.serve("/answer", {.body = std::string(kCap + 1, 'a')}); }, false,
       "", "is larger than 1048576 bytes"},
      {"package encoded although plain bytes were asked",
       [&](HttpTestServer& s) { s.serve("/answer", {.body = body, .gzip = true}); }, true, "",
       "with Content-Encoding gzip, which was not asked for", ""},
      {"range answer longer than the total it announces",
       [&](HttpTestServer& s) {
         s.serve("/answer", {.body = body, .contentRange = "bytes 100-149/150"});
       },
       true, body.substr(0, 100), "more than the 150 bytes announced", body.substr(0, 100)},
      {"trickle below the low-speed limit", trickle, false, "", "The request timed out"},
      {"headers that never come",
       [&](HttpTestServer& s) {
         s.serve("/answer", {.body = body, .lateAnswers = 1, .lateBy = 5s});
       },
       false, "", "The request timed out"},
      {"connection dropped twice, then whole",
       [&](HttpTestServer& s) {
         s.serve("/answer", {.body = body, .dropAfter = 1000, .stallingAnswers = 2});
       },
       true, "", "finished", std::nullopt, 3},
      {"unannounced length beyond the size announced elsewhere", endless, true, "",
       "more than the 3000 bytes announced", std::nullopt, 1, 3000},
      {"connection dropped every time",
       [&](HttpTestServer& s) { s.serve("/answer", {.body = body, .dropAfter = 1000}); }, true, "",
       "A connection failure occurred", body.substr(0, 3000), 3},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    HttpTestServer server;
    row.serve(server);
    TempDir files;
    auto request = HttpRequest::create(server.url("/answer"));
    if (row.file) {
      request->setDownloadDestinationPath(files / "game.ipa");
      request->setTemporaryFileDownloadPath(files / "game.ipa.tmp");
      request->setAllowResumeForFileDownloads(true);
      request->setMaximumFileSize(row.maxFileBytes);
      if (!row.partial.empty()) writeFile(files / "game.ipa.tmp", row.partial);
    }
    auto started = std::chrono::steady_clock::now();
    auto recorder = run(request);
    ASSERT_FALSE(recorder->events.empty());
    EXPECT_NE(recorder->events.back().find(row.ending), std::string::npos)
        << recorder->events.back();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(static_cast<int>(server.received("/answer").size()), row.requests);
    if (row.kept) {
      EXPECT_EQ(readFile(files / "game.ipa.tmp"), *row.kept);
    }
    if (row.maxFileBytes) {
      EXPECT_LE(readFile(files / "game.ipa.tmp").size(), 3000u);
    }
    if (row.ending == "finished") {
      EXPECT_EQ(readFile(files / "game.ipa"), body);
    }
  }
}

}  // namespace
}  // namespace qx::test
