/*
 * Keeps the added requests in one list, each marked running or waiting, behind a single mutex, and
 * starts waiting ones through the shared HttpEngine when the queue is not suspended and fewer than
 * the maximum are running. Every call that can add work or free a slot (addOperation, go, a new
 * maximum, a request's end) goes through startWaiting, which chooses under the lock and starts
 * outside it. When a request ends, requestEnded removes it, may cancel the rest after a real
 * failure, refills slots and tells the delegate once the list is empty.
 */
#include "net/http/http_request_queue.h"

#include <algorithm>

#include "net/http/http_engine.h"
#include "net/http/http_request.h"

namespace qx {

std::shared_ptr<HttpRequestQueue> HttpRequestQueue::create() {
  return std::make_shared<HttpRequestQueue>(Key{});
}

void HttpRequestQueue::setDelegate(std::shared_ptr<HttpQueueDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<HttpQueueDelegate> HttpRequestQueue::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

void HttpRequestQueue::setMaxConcurrentOperationCount(int count) {
  {
    std::lock_guard lock(mutex_);
    // Zero or a negative count becomes 1, so the queue can always run something:
    // setMaxConcurrentOperationCount(0) gives 1.
    maxConcurrent_ = std::max(1, count);
  }
  startWaiting();
}

int HttpRequestQueue::maxConcurrentOperationCount() const {
  std::lock_guard lock(mutex_);
  return maxConcurrent_;
}

void HttpRequestQueue::setShouldCancelAllRequestsOnFailure(bool value) {
  std::lock_guard lock(mutex_);
  cancelAllOnFailure_ = value;
}

bool HttpRequestQueue::shouldCancelAllRequestsOnFailure() const {
  std::lock_guard lock(mutex_);
  return cancelAllOnFailure_;
}

void HttpRequestQueue::setShowAccurateProgress(bool value) {
  std::lock_guard lock(mutex_);
  accurateProgress_ = value;
}

bool HttpRequestQueue::showAccurateProgress() const {
  std::lock_guard lock(mutex_);
  return accurateProgress_;
}

void HttpRequestQueue::addOperation(HttpRequestPtr request) {
  // A request runs once: one that was started or queued before is not taken again.
  if (!request || !request->markWaiting(weak_from_this())) return;
  {
    std::lock_guard lock(mutex_);
    entries_.push_back({std::move(request), nextOrder_++, false});
  }
  startWaiting();
}

void HttpRequestQueue::go() {
  {
    std::lock_guard lock(mutex_);
    suspended_ = false;
  }
  startWaiting();
}

bool HttpRequestQueue::isSuspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

void HttpRequestQueue::cancelAllOperations() {
  // The list is copied under the lock by operations(), so each cancel() is called with the mutex
  // released.
  for (const auto& request : operations()) request->cancel();
}

void HttpRequestQueue::reset() {
  {
    std::lock_guard lock(mutex_);
    // Suspending first makes startWaiting return early, so the ends of the cancelled requests
    // start nothing; dropping the delegate keeps queueFinished from being called.
    suspended_ = true;
    delegate_.reset();
  }
  cancelAllOperations();
}

std::vector<HttpRequestPtr> HttpRequestQueue::operations() const {
  std::lock_guard lock(mutex_);
  std::vector<HttpRequestPtr> out;
  for (const auto& e : entries_) out.push_back(e.request);
  return out;
}

std::size_t HttpRequestQueue::requestsCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void HttpRequestQueue::startWaiting() {
  std::vector<HttpRequestPtr> toStart;
  {
    std::lock_guard lock(mutex_);
    if (suspended_) return;
    // Example: with a maximum of 4 and 1 entry running, the loop below marks up to 3 waiting
    // entries, one per pass, and stops sooner when none is left.
    auto running =
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.running; });
    while (running < maxConcurrent_) {
      Entry* best = nullptr;
      for (auto& e : entries_) {
        if (e.running) continue;
        // The strict comparison keeps the earliest entry among equal priorities, which gives order
        // of addition.
        if (!best || e.request->queuePriority() > best->request->queuePriority()) best = &e;
      }
      if (!best) break;
      best->running = true;
      ++running;
      toStart.push_back(best->request);
    }
  }
  // A request cancelled while waiting has already posted its end; it is not started.
  for (auto& request : toStart) {
    if (request->markRunning()) HttpEngine::shared().start(request);
  }
}

void HttpRequestQueue::requestEnded(const HttpRequestPtr& request) {
  bool empty, cancelOthers;
  {
    std::lock_guard lock(mutex_);
    auto before = entries_.size();
    std::erase_if(entries_, [&](const Entry& e) { return e.request == request; });
    // A request not in the list, such as a second end of the same request, changes nothing.
    if (entries_.size() == before) return;
    empty = entries_.empty();
    auto error = request->error();
    // A cancellation does not cascade, so the cancels sent by cancelAllOperations cannot trigger
    // it again.
    cancelOthers = cancelAllOnFailure_ && error && error->code != HttpErrorCode::RequestCancelled;
  }
  // Cancelling comes before refilling, so the freed slots are not spent on requests that are about
  // to be cancelled.
  if (cancelOthers) cancelAllOperations();
  startWaiting();
  if (empty) {
    if (auto d = delegate()) d->queueFinished(*this);
  }
}

}  // namespace qx
