#pragma once
// Shared set-up of the transfer facility's tests: a main-queue run loop installed as the
// platform's, a temporary directory, a loopback server, and a delegate that writes down every
// callback in the order it arrives.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/run_loop.h"
#include "core/services.h"
#include "net/http/http_request.h"
#include "net/http/http_request_queue.h"
#include "platform/platform.h"
#include "support/http_test_server.h"
#include "support/sandbox_platform.h"
#include "support/temp_dir.h"

namespace qx::test {

// Every callback as a line ("started", "headers 200", "data", "finished", "failed: <text>");
// consecutive data reports are written once. Also checks that each arrives on the main thread.
class Recorder : public HttpQueueDelegate, public HttpProgressDelegate {
 public:
  explicit Recorder(std::thread::id mainThread = std::this_thread::get_id()) : main_(mainThread) {}

  void requestStarted(const HttpRequestPtr&) override { note("started"); }
  void requestDidReceiveResponseHeaders(const HttpRequestPtr& r, const HttpHeaders&) override {
    note("headers " + std::to_string(r->responseStatusCode()));
  }
  void requestDidReceiveData(const HttpRequestPtr&, std::int64_t length) override {
    dataBytes += length;
    if (events.empty() || events.back() != "data") note("data");
  }
  void requestFinished(const HttpRequestPtr&) override {
    note("finished");
    ++ended;
  }
  void requestFailed(const HttpRequestPtr& r) override {
    note("failed: " + (r->error() ? r->error()->description : std::string("?")));
    ++ended;
  }
  void requestWillRedirectToURL(const HttpRequestPtr&, const std::string& url) override {
    note("redirect " + url);
  }
  void authenticationNeededForRequest(const HttpRequestPtr&) override { note("authentication"); }
  void queueFinished(HttpRequestQueue&) override { note("queue finished"); }
  void requestDidReceiveBytes(const HttpRequestPtr&, std::int64_t bytes) override {
    progressBytes += bytes;
  }
  void requestIncrementDownloadSizeBy(const HttpRequestPtr&, std::int64_t bytes) override {
    expectedSize += bytes;
  }

  std::vector<std::string> events;
  int ended = 0;
  bool offMainCall = false;
  std::int64_t dataBytes = 0;
  std::int64_t progressBytes = 0;
  std::int64_t expectedSize = 0;

 private:
  void note(std::string event) {
    if (std::this_thread::get_id() != main_) offMainCall = true;
    events.push_back(std::move(event));
  }
  std::thread::id main_;
};

class HttpTest : public ::testing::Test {
 protected:
  HttpTest() {
    Platform platform;
    platform.mainQueue = loop;
    installPlatform(std::move(platform));
    failConnectionsAtOnce();
  }

  bool runUntil(const std::function<bool()>& condition,
                std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    return loop->runUntil(condition, bound);
  }
  // Starts asynchronously with a fresh recorder and runs the loop until the request ends.
  std::shared_ptr<Recorder> run(const HttpRequestPtr& request) {
    auto recorder = std::make_shared<Recorder>();
    request->setDelegate(recorder);
    request->startAsynchronous();
    EXPECT_TRUE(runUntil([&] { return recorder->ended > 0; })) << request->url();
    return recorder;
  }
  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
  }

  std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
  TempDir dir;
  HttpTestServer server;
  // Last, so it goes first: the request thread stops and its connections close before the server
  // and the loop go; each case starts with its own queues, limits and bandwidth count.
  Services services;
};

}  // namespace qx::test
