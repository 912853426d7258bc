// Asynchronous requests into memory and into files, and resuming a file across requests.

#include "http_fixture.h"

using namespace std::chrono_literals;

namespace qx::test {
namespace {

// run() drives the main loop until the recorder sees an end, so every event checked below has
// already been delivered.
TEST_F(HttpTest, AsyncGetReportsInOrderOnTheMainQueueAndKeepsTheBody) {
  server.serve("/hello", {.body = "hello world"});
  auto request = HttpRequest::create(server.url("/hello"));
  auto recorder = run(request);
  EXPECT_EQ(recorder->events,
            (std::vector<std::string>{"started", "headers 200", "data", "finished"}));
  // offMainCall is set if any callback ran on a thread other than the one that made the recorder.
  EXPECT_FALSE(recorder->offMainCall);
  EXPECT_EQ(request->responseString(), "hello world");
  // The body is 11 bytes, so the announced length, the bytes read and the bytes reported through
  // data callbacks all agree.
  EXPECT_EQ(request->contentLength(), 11);
  EXPECT_EQ(request->totalBytesRead(), 11);
  EXPECT_EQ(recorder->dataBytes, 11);
  EXPECT_FALSE(request->error());
  EXPECT_TRUE(request->isFinished());
}

TEST_F(HttpTest, FileDownloadStreamsIntoTheTemporaryFileThenMovesIt) {
  std::string body = pattern(3 * 1024 * 1024 + 17);
  server.serve("/pkg.ipa", {.body = body});
  auto request = HttpRequest::create(server.url("/pkg.ipa"));
  // A file already at the destination must be replaced by the finished download.
  writeFile(dir / "pkg.ipa", "an older file");
  request->setDownloadDestinationPath(dir / "pkg.ipa");
  request->setTemporaryFileDownloadPath(dir / "pkg.ipa.tmp");
  auto progress = std::make_shared<Recorder>();
  request->setDownloadProgressDelegate(progress);
  auto recorder = run(request);
  EXPECT_EQ(recorder->events.back(), "finished");
  EXPECT_EQ(readFile(dir / "pkg.ipa"), body);
  EXPECT_FALSE(std::filesystem::exists(dir / "pkg.ipa.tmp"));
  // A file download keeps nothing in memory, while the progress delegate hears both the bytes
  // received and the expected size, each equal to the whole body.
  EXPECT_TRUE(request->responseData().empty());
  EXPECT_EQ(progress->progressBytes, static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(progress->expectedSize, static_cast<std::int64_t>(body.size()));
}

TEST_F(HttpTest, ResumableDownloadContinuesFromThePartialFileOfAFailedRequest) {
  std::string body = pattern(600 * 1024);
  const long cut = 200 * 1024;
  // The server drops the connection after 200 KiB, so the first request fails with exactly that
  // prefix left in the temporary file and nothing at the destination.
  server.serve("/game.ipa", {.body = body, .dropAfter = cut});
  auto makeRequest = [&] {
    auto r = HttpRequest::create(server.url("/game.ipa"));
    r->setDownloadDestinationPath(dir / "game.ipa");
    r->setTemporaryFileDownloadPath(dir / "game.ipa.tmp");
    r->setAllowResumeForFileDownloads(true);
    return r;
  };
  auto first = makeRequest();
  auto firstEvents = run(first);
  EXPECT_EQ(firstEvents->events.back(), "failed: A connection failure occurred");
  EXPECT_EQ(readFile(dir / "game.ipa.tmp"), body.substr(0, cut));
  EXPECT_FALSE(std::filesystem::exists(dir / "game.ipa"));

  // Serving the path again without dropAfter lets the second request run to the end.
  server.serve("/game.ipa", {.body = body});
  auto second = makeRequest();
  auto secondEvents = run(second);
  EXPECT_EQ(secondEvents->events,
            (std::vector<std::string>{"started", "headers 206", "data", "finished"}));
  auto sent = server.received("/game.ipa").back();
  // The range starts at the partial file's size, 204800, and asks for plain bytes; the 206 answer
  // carries the remaining 600 - 200 = 400 KiB, which is what contentLength reports.
  EXPECT_EQ(sent.header("Range"), "bytes=" + std::to_string(cut) + "-");
  EXPECT_EQ(sent.header("Accept-Encoding"), "identity");
  EXPECT_EQ(second->partialDownloadSize(), cut);
  EXPECT_EQ(second->contentLength(), static_cast<std::int64_t>(body.size()) - cut);
  EXPECT_EQ(readFile(dir / "game.ipa"), body);
  EXPECT_FALSE(std::filesystem::exists(dir / "game.ipa.tmp"));
}

TEST_F(HttpTest, TimedOutFileDownloadResumesOnItsRetry) {
  std::string body = pattern(512 * 1024);
  const long stall = 128 * 1024;
  // Only the first answer stalls after 128 KiB; with a 0.5 s time-out and one retry the second
  // attempt resumes from there, which is why one run reports headers twice.
  server.serve("/slow.ipa", {.body = body, .stallAfter = stall, .stallingAnswers = 1});
  auto request = HttpRequest::create(server.url("/slow.ipa"));
  request->setDownloadDestinationPath(dir / "slow.ipa");
  request->setAllowResumeForFileDownloads(true);
  request->setTimeOutSeconds(0.5);
  request->setNumberOfTimesToRetryOnTimeout(1);
  auto recorder = run(request);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"started", "headers 200", "data",
                                                        "headers 206", "data", "finished"}));
  auto sent = server.received("/slow.ipa");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("Range"), "bytes=" + std::to_string(stall) + "-");
  EXPECT_EQ(request->partialDownloadSize(), stall);
  EXPECT_EQ(readFile(dir / "slow.ipa"), body);
}

TEST_F(HttpTest, BandwidthIsAveragedOverTheLastFiveSeconds) {
  std::string body = pattern(700 * 1000);
  server.serve("/bytes", {.body = body});
  // Earlier requests of this process leave the window within five seconds.
  ASSERT_TRUE(runUntil([] { return HttpRequest::averageBandwidthUsedPerSecond() == 0; }, 7s));
  run(HttpRequest::create(server.url("/bytes")));
  // A second counts once it is over; the body's bytes may fall into two seconds.
  EXPECT_TRUE(runUntil(
      [&] { return HttpRequest::averageBandwidthUsedPerSecond() == body.size() / 5.0; }, 3s))
      << HttpRequest::averageBandwidthUsedPerSecond();
}

}  // namespace
}  // namespace qx::test
