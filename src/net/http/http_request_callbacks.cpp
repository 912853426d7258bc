// The delivery side of HttpRequest: the request thread records what happened and posts the
// callbacks to the main queue (or to the waiting thread of a synchronous request), in order.

#include "net/http/http_engine.h"
#include "net/http/http_request.h"
#include "net/http/http_request_queue.h"
#include "net/http/http_request_state.h"
#include "platform/platform.h"

namespace qx {

void HttpRequest::SyncPump::post(std::function<void()> task) {
  // Tasks run in the order they are posted.
  std::lock_guard lock(mutex);
  tasks.push_back(std::move(task));
  changed.notify_one();
}

void HttpRequest::SyncPump::finish() {
  std::lock_guard lock(mutex);
  // No notify is needed, because finish() runs inside a task on the pump's own thread and run()
  // checks done right after that task returns.
  done = true;
}

void HttpRequest::SyncPump::run() {
  std::unique_lock lock(mutex);
  while (!done) {
    // The wait is for tasks only, and done is checked between tasks.
    changed.wait(lock, [&] { return !tasks.empty(); });
    auto task = std::move(tasks.front());
    tasks.pop_front();
    // The lock is released during the task, so the request thread can keep posting.
    lock.unlock();
    task();
    lock.lock();
  }
}

void HttpRequest::deliver(std::function<void()> task) {
  // pump_ is set only for a synchronous start on the main thread.
  if (pump_) {
    pump_->post(std::move(task));
  } else {
    platform().mainQueue->post(std::move(task));
  }
}

std::shared_ptr<HttpQueueDelegate> HttpRequest::queueDelegate() const {
  std::shared_ptr<HttpRequestQueue> queue;
  {
    std::lock_guard lock(mutex_);
    if (response_->queueDetached) return nullptr;
    queue = response_->queue.lock();
  }
  // The queue's delegate is read after mutex_ is released.
  return queue ? queue->delegate() : nullptr;
}

void HttpRequest::notifyStarted() {
  deliver([self = shared_from_this()] {
    // Cancellation is checked when the callback runs, not when it was posted.
    if (self->isCancelled()) return;
    if (auto d = self->delegate()) d->requestStarted(self);
    if (auto q = self->queueDelegate()) q->requestStarted(self);
  });
}

void HttpRequest::notifyResponse(int status, std::string message, HttpHeaders headers,
                                 std::int64_t contentLength, std::int64_t partial,
                                 std::string url) {
  {
    std::lock_guard lock(mutex_);
    Response& r = *response_;
    r.status = status;
    r.message = std::move(message);
    // The headers are copied here because the original is moved into the callback below.
    r.headers = headers;
    r.contentLength = contentLength;
    r.partial = partial;
    // The read count restarts for each response, such as the one after a redirect.
    r.bytesRead = 0;
    r.finalUrl = std::move(url);
  }
  // Forcing a flush delivers the previous response's progress before this headers callback.
  postProgress(true);
  deliver(
      [self = shared_from_this(), headers = std::move(headers), total = contentLength + partial] {
        if (self->isCancelled()) return;
        if (auto d = self->delegate()) d->requestDidReceiveResponseHeaders(self, headers);
        if (auto q = self->queueDelegate()) q->requestDidReceiveResponseHeaders(self, headers);
        std::int64_t growth;
        {
          std::lock_guard lock(self->mutex_);
          // Growth is measured against the size reported so far. For example, a redirect answer of
          // 800 bytes after 1000 gives -200.
          growth = total - self->response_->downloadSizeReported;
          self->response_->downloadSizeReported = total;
        }
        auto progress = self->downloadProgressDelegate();
        if (progress && growth != 0) progress->requestIncrementDownloadSizeBy(self, growth);
      });
}

void HttpRequest::notifyData(std::int64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    response_->bytesRead += bytes;
    // Pending counters build up until flushProgress() takes them.
    response_->pendingRead += bytes;
  }
  postProgress(false);
}

void HttpRequest::notifySent(std::int64_t bytes, std::int64_t total) {
  {
    std::lock_guard lock(mutex_);
    response_->bytesSent += bytes;
    response_->pendingSent += bytes;
    response_->uploadTotal = total;
  }
  postProgress(false);
}

bool HttpRequest::postProgress(bool force) {
  bool post, pending;
  {
    std::lock_guard lock(mutex_);
    Response& r = *response_;
    pending = r.pendingRead > 0 || r.pendingSent > 0 || r.uploadTotal != r.uploadSizeReported;
    auto now = std::chrono::steady_clock::now();
    // Only one flush is queued at a time. force skips the interval check but not that rule. If the
    // last post was 25 ms ago, nothing is posted and true is returned.
    post = pending && !r.flushPosted && (force || now - r.lastProgressPost >= kProgressInterval);
    if (post) {
      r.flushPosted = true;
      r.lastProgressPost = now;
    }
  }
  if (post) deliver([self = shared_from_this()] { self->flushProgress(); });
  // True tells the engine to shorten its poll so the held reports go out soon.
  return pending && !post;
}

void HttpRequest::flushProgress() {
  std::int64_t read, sent, uploadGrowth;
  double downloadFraction = -1, uploadFraction = -1;
  bool cancelled;
  {
    std::lock_guard lock(mutex_);
    Response& r = *response_;
    // Clearing the flag first lets bytes that arrive later queue a new flush.
    r.flushPosted = false;
    read = std::exchange(r.pendingRead, 0);
    sent = std::exchange(r.pendingSent, 0);
    uploadGrowth = r.uploadTotal - r.uploadSizeReported;
    r.uploadSizeReported = r.uploadTotal;
    cancelled = r.cancelled;
    if (r.contentLength > 0)
      downloadFraction = double(r.partial + r.bytesRead) / double(r.partial + r.contentLength);
    if (r.uploadTotal > 0) uploadFraction = double(r.bytesSent) / double(r.uploadTotal);
  }
  // The counters have already been taken, so progress for a cancelled request is dropped.
  if (cancelled) return;
  auto self = shared_from_this();
  if (sent > 0 || uploadGrowth != 0) {
    if (auto up = uploadProgressDelegate()) {
      if (uploadGrowth != 0) up->requestIncrementUploadSizeBy(self, uploadGrowth);
      if (sent > 0) up->requestDidSendBytes(self, sent);
      if (uploadFraction >= 0) up->setProgress(uploadFraction);
    }
  }
  if (read > 0) {
    if (auto d = delegate()) d->requestDidReceiveData(self, read);
    if (auto down = downloadProgressDelegate()) {
      down->requestDidReceiveBytes(self, read);
      if (downloadFraction >= 0) down->setProgress(downloadFraction);
    }
  }
}

void HttpRequest::notifyHook(Hook hook, std::string url) {
  deliver([self = shared_from_this(), hook, url = std::move(url)] {
    // A cancelled request skips the delegate but still sends Proceed below, so the transfer never
    // stays waiting on its hook.
    auto d = self->isCancelled() ? nullptr : self->delegate();
    if (d) {
      switch (hook) {
        case Hook::Redirect:
          d->requestWillRedirectToURL(self, url);
          break;
        case Hook::Authentication:
          d->authenticationNeededForRequest(self);
          break;
        case Hook::ProxyAuthentication:
          d->proxyAuthenticationNeededForRequest(self);
          break;
      }
    }
    // Proceed is sent only after the delegate's hook has returned.
    HttpEngine::shared().proceed(self);
  });
}

void HttpRequest::end(std::optional<HttpError> error, Bytes body) {
  {
    std::lock_guard lock(mutex_);
    // Only the first end counts, and a later error or body is ignored.
    if (response_->phase == Phase::Ended) return;
    response_->phase = Phase::Ended;
    response_->error = std::move(error);
    // An empty body keeps whatever body is already stored.
    if (!body.empty()) response_->body = std::move(body);
  }
  // Wakes a startSynchronous() caller that is waiting off the main thread.
  ended_.notify_all();
  deliver([self = shared_from_this()] { self->deliverEnd(); });
}

void HttpRequest::deliverEnd() {
  auto self = shared_from_this();
  // Outstanding progress is delivered before the finished or failed callback.
  flushProgress();  // what arrived since the last report
  bool failed = error().has_value();
  auto d = delegate();
  auto q = queueDelegate();
  if (failed) {
    if (d) d->requestFailed(self);
    if (q) q->requestFailed(self);
  } else {
    if (d) d->requestFinished(self);
    if (q) q->requestFinished(self);
  }
  std::shared_ptr<HttpRequestQueue> queue;
  {
    // The request lets go of its receivers once it has ended, so delegates that hold their
    // requests form no lasting cycle.
    std::lock_guard lock(mutex_);
    config_->delegate.reset();
    config_->downloadProgress.reset();
    config_->uploadProgress.reset();
    queue = response_->queue.lock();
  }
  // The queue hears about the end only after both delegates have.
  if (queue) queue->requestEnded(self);
  // finish() is the last step, so the pump's loop ends right after this task.
  if (pump_) pump_->finish();
}

}  // namespace qx
