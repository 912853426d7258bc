// Request queues (concurrency limit, priority order, queue delegate) and cancelling.

#include "core/run_loop.h"
#include "http_fixture.h"

using namespace std::chrono_literals;

namespace qx::test {
namespace {

// A path whose answers wait at a gate that the test opens; counts how many wait at once.
class Gate {
 public:
  // Registers a handler for /gate/<digits> that holds each answer until open() is called, updating
  // the counts under the mutex.
  explicit Gate(HttpTestServer& server) {
    server.server().Get(R"(/gate/(\d+))", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      ++arrived_;
      maxWaiting_ = std::max(maxWaiting_, ++waiting_);
      RunLoop::wakeWaitingLoops();  // the test's main loop waits for arrivals
      // The predicate guards against spurious wake-ups; after 20 s the answer goes out even if the
      // gate never opened, so a failing test cannot hold a server thread for ever.
      changed_.wait_for(lock, 20s, [&] { return open_; });
      --waiting_;
      res.set_content("ok", "text/plain");
    });
  }
  // Opening here releases any handler still waiting, since the handler keeps a pointer to this
  // object.
  ~Gate() { open(); }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int arrived() const {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  int maxWaiting() const {
    std::lock_guard lock(mutex_);
    return maxWaiting_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int arrived_ = 0, waiting_ = 0, maxWaiting_ = 0;
};

// Writes down the tag of each request as the queue reports it.
struct TagRecorder : HttpQueueDelegate {
  void requestStarted(const HttpRequestPtr& r) override { started.push_back(r->tag()); }
  void requestFinished(const HttpRequestPtr&) override { ++finished; }
  void queueFinished(HttpRequestQueue&) override {
    // The comma operator also copies finished at the moment the queue ends, so the test can tell
    // whether every request finished first.
    ++queueFinishedCount, finishedBeforeQueueEnd = finished;
  }
  std::vector<std::int64_t> started;
  // finishedBeforeQueueEnd stays -1 if queueFinished never ran.
  int finished = 0, queueFinishedCount = 0, finishedBeforeQueueEnd = -1;
};

long executing(const std::vector<HttpRequestPtr>& requests) {
  return std::count_if(requests.begin(), requests.end(),
                       [](const HttpRequestPtr& r) { return r->isExecuting(); });
}

TEST_F(HttpTest, QueueRunsAtMostItsLimitAndStartsWaitingRequestsByPriority) {
  Gate gate(server);
  auto queue = HttpRequestQueue::create();
  auto recorder = std::make_shared<TagRecorder>();
  queue->setDelegate(recorder);
  // Two at a time against a gate that holds every answer means at most two handlers wait at once.
  queue->setMaxConcurrentOperationCount(2);
  const std::vector<int> priorities = {http_priority::kLow,    http_priority::kHigh,
                                       http_priority::kNormal, http_priority::kVeryHigh,
                                       http_priority::kLow,    http_priority::kHigh};
  HttpRequestPtr request;
  for (std::size_t i = 0; i < priorities.size(); ++i) {
    request = HttpRequest::create(server.url("/gate/" + std::to_string(i)));
    request->setTag(static_cast<std::int64_t>(i));
    request->setQueuePriority(priorities[i]);
    queue->addOperation(request);
  }
  // A new queue does not start on addOperation; nothing runs until go().
  EXPECT_TRUE(queue->isSuspended());
  EXPECT_EQ(queue->requestsCount(), 6u);
  queue->go();
  // The first two to reach the gate are the two highest priorities, tags 3 (very high) and 1
  // (high).
  ASSERT_TRUE(runUntil([&] { return gate.arrived() == 2; }));
  // The queue decides what starts: while both wait at the gate, no third is under way.
  EXPECT_EQ(executing(queue->operations()), 2);
  gate.open();
  ASSERT_TRUE(runUntil([&] { return recorder->queueFinishedCount > 0; }));
  // Priority first, then order of adding among equals: very high 3, high 1 and 5, normal 2, low 0
  // and 4.
  EXPECT_EQ(recorder->started, (std::vector<std::int64_t>{3, 1, 5, 2, 0, 4}));
  EXPECT_EQ(gate.maxWaiting(), 2);
  EXPECT_EQ(recorder->finishedBeforeQueueEnd, 6);
  EXPECT_EQ(recorder->queueFinishedCount, 1);
  // Ended requests leave the queue; request still holds the last one added, tag 5, which has
  // already run.
  EXPECT_EQ(queue->requestsCount(), 0u);
  queue->addOperation(request);  // a request runs once
  EXPECT_EQ(queue->requestsCount(), 0u);
}

TEST_F(HttpTest, SharedQueueRunsTenRequestsAtOnce) {
  Gate gate(server);
  // startAsynchronous puts each request on the shared queue, which starts ten; the other two wait
  // until the gate opens and a place is free.
  EXPECT_EQ(HttpRequest::sharedQueue()->maxConcurrentOperationCount(), 10);
  std::vector<HttpRequestPtr> requests;
  for (int i = 0; i < 12; ++i) {
    requests.push_back(HttpRequest::create(server.url("/gate/" + std::to_string(i))));
    requests.back()->startAsynchronous();
  }
  ASSERT_TRUE(runUntil([&] { return gate.arrived() == 10; }));
  EXPECT_EQ(executing(requests), 10);
  gate.open();
  ASSERT_TRUE(runUntil([&] {
    return std::all_of(requests.begin(), requests.end(),
                       [](const auto& r) { return r->isFinished(); });
  }));
  EXPECT_EQ(gate.arrived(), 12);
}

TEST_F(HttpTest, CancelEndsOnceKeepsThePartialFileAndSilencesTheRest) {
  std::string body = pattern(1024 * 1024);
  const long stall = 300 * 1024;
  // The answer stops after 300 KiB without closing, so the request is in the middle of the body
  // when cancelled.
  server.serve("/stall.ipa", {.body = body, .stallAfter = stall});
  for (bool silently : {false, true}) {
    SCOPED_TRACE(silently ? "clearDelegatesAndCancel" : "cancel");
    // Each pass starts without a temporary file, so the content check below reflects only this
    // pass.
    std::filesystem::remove(dir / "stall.tmp");
    auto recorder = std::make_shared<Recorder>();
    auto queueRecorder = std::make_shared<Recorder>();
    auto queue = HttpRequestQueue::create();
    queue->setDelegate(queueRecorder);
    auto request = HttpRequest::create(server.url("/stall.ipa"));
    request->setDownloadDestinationPath(dir / "stall.ipa");
    request->setTemporaryFileDownloadPath(dir / "stall.tmp");
    request->setDelegate(recorder);
    queue->addOperation(request);
    queue->go();
    ASSERT_TRUE(runUntil([&] { return recorder->dataBytes == stall; }));
    // cancel reports a failure to the delegates; clearDelegatesAndCancel detaches them first, so
    // neither recorder hears a failure, yet the request still carries the cancelled error.
    silently ? request->clearDelegatesAndCancel() : request->cancel();
    // The queue's last word comes after every report of the request.
    ASSERT_TRUE(runUntil([&] {
      return !queueRecorder->events.empty() && queueRecorder->events.back() == "queue finished";
    }));

    std::vector<std::string> expected{"started", "headers 200", "data"};
    if (!silently) expected.push_back("failed: The request was cancelled");
    EXPECT_EQ(recorder->events, expected);
    expected = {"started", "headers 200"};  // a queue delegate hears no data reports
    if (!silently) expected.push_back("failed: The request was cancelled");
    expected.push_back("queue finished");
    EXPECT_EQ(queueRecorder->events, expected);
    EXPECT_EQ(request->error()->description, "The request was cancelled");
    // Cancelling keeps the partial file at the temporary path and moves nothing to the
    // destination.
    EXPECT_EQ(readFile(dir / "stall.tmp"), body.substr(0, stall));
    EXPECT_FALSE(std::filesystem::exists(dir / "stall.ipa"));
  }
}

TEST_F(HttpTest, CancellingAWaitingRequestEndsItWithoutStarting) {
  server.serve("/never", {.body = "x"});
  auto queue = HttpRequestQueue::create();
  auto request = HttpRequest::create(server.url("/never"));
  auto recorder = std::make_shared<Recorder>();
  request->setDelegate(recorder);
  queue->addOperation(request);
  // The queue is still suspended, so the request has not started; the cancel ends it with one
  // failure report and removes it from the queue.
  request->cancel();
  request->cancel();  // a second cancel changes nothing
  ASSERT_TRUE(runUntil([&] { return recorder->ended > 0 && queue->requestsCount() == 0; }));
  // One at a time, so a request queued behind it ends only after the queue has passed it.
  queue->setMaxConcurrentOperationCount(1);
  server.serve("/after", {.body = "y"});
  auto after = HttpRequest::create(server.url("/after"));
  queue->addOperation(after);
  queue->go();
  ASSERT_TRUE(runUntil([&] { return after->isFinished(); }));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"failed: The request was cancelled"}));
  // The cancelled request never reached the server.
  EXPECT_TRUE(server.received("/never").empty());
}

TEST_F(HttpTest, QueueCancelsTheRestOnAFailureOnlyWhenAsked) {
  Gate gate(server);
  for (bool cancelAll : {true, false}) {
    SCOPED_TRACE(cancelAll);
    auto queue = HttpRequestQueue::create();
    queue->setShouldCancelAllRequestsOnFailure(cancelAll);
    auto waiting = HttpRequest::create(server.url("/gate/1"));
    queue->addOperation(waiting);
    // Port 1 on loopback refuses the connection, so this request fails quickly while the other is
    // held at the gate.
    queue->addOperation(HttpRequest::create("http://127.0.0.1:1/refused"));
    queue->go();
    if (cancelAll) {
      // With cancelAll the refusal cancels the waiting request; without it the waiting request
      // finishes without error only once the gate opens.
      ASSERT_TRUE(runUntil([&] { return waiting->isFinished(); }));
      EXPECT_EQ(waiting->error()->description, "The request was cancelled");
    } else {
      gate.open();
      ASSERT_TRUE(runUntil([&] { return waiting->isFinished(); }));
      EXPECT_FALSE(waiting->error());
    }
  }
}

}  // namespace
}  // namespace qx::test
