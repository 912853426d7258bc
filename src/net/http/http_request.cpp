/*
 * Implements a request's configuration, its class-wide defaults, starting and cancelling, and the
 * response getters. The per-request config_ and response_ are both guarded by mutex_, while the
 * class-wide defaults live in a services-owned ClassDefaults behind their own mutex. A request
 * moves through Idle, then Waiting (when a queue holds it), then Running (after markRunning) and
 * finally Ended. Starting hands the request to HttpEngine, and end() marks it Ended. Callback
 * delivery is implemented in http_request_callbacks.cpp.
 */
#include "net/http/http_request.h"

#include "core/services.h"
#include "net/http/bandwidth_meter.h"
#include "net/http/http_engine.h"
#include "net/http/http_request_queue.h"
#include "net/http/http_request_state.h"
#include "platform/platform.h"

namespace qx {
namespace {

// Holds the class-wide defaults, and every access takes its mutex.
struct ClassDefaults {
  std::mutex mutex;
  std::string userAgent;
  double timeoutSeconds = 10;
  HttpLimits limits;
};

ClassDefaults& classDefaults() {
  return *qx::services().shared<ClassDefaults>([] { return new ClassDefaults(); });
}

}  // namespace

HttpRequestPtr HttpRequest::create(std::string url) {
  return std::make_shared<HttpRequest>(Key{}, std::move(url));
}

HttpRequest::HttpRequest(Key, std::string url)
    : url_(std::move(url)),
      config_(std::make_unique<Config>()),
      response_(std::make_unique<Response>()) {
  // Timeout and limits are copied at construction, so later changes to the class-wide defaults do
  // not reach requests that already exist.
  config_->timeoutSeconds = defaultTimeOutSeconds();
  config_->limits = limits();
}

HttpRequest::~HttpRequest() = default;

void HttpRequest::setDefaultUserAgentString(std::string agent) {
  std::lock_guard lock(classDefaults().mutex);
  classDefaults().userAgent = std::move(agent);
}

std::string HttpRequest::defaultUserAgentString() {
  std::lock_guard lock(classDefaults().mutex);
  return classDefaults().userAgent;
}

void HttpRequest::setDefaultTimeOutSeconds(double seconds) {
  std::lock_guard lock(classDefaults().mutex);
  classDefaults().timeoutSeconds = seconds;
}

double HttpRequest::defaultTimeOutSeconds() {
  std::lock_guard lock(classDefaults().mutex);
  return classDefaults().timeoutSeconds;
}

void HttpRequest::setLimits(const HttpLimits& limits) {
  std::lock_guard lock(classDefaults().mutex);
  classDefaults().limits = limits;
}

HttpLimits HttpRequest::limits() {
  std::lock_guard lock(classDefaults().mutex);
  return classDefaults().limits;
}

double HttpRequest::averageBandwidthUsedPerSecond() {
  return BandwidthMeter::shared().averagePerSecond();
}

std::shared_ptr<HttpRequestQueue> HttpRequest::sharedQueue() {
  return qx::services().shared<HttpRequestQueue>([] {
    auto queue = HttpRequestQueue::create();
    // The shared queue allows ten concurrent requests, does not cancel the others when one fails,
    // and is started at once so added requests run.
    queue->setMaxConcurrentOperationCount(10);
    queue->setShouldCancelAllRequestsOnFailure(false);
    queue->go();
    return queue;
  });
}

// Configuration accessors: each reads or writes one field under the lock.
#define QX_HTTP_FIELD(Type, getter, setter, field) \
  void HttpRequest::setter(Type value) {           \
    std::lock_guard lock(mutex_);                  \
    config_->field = std::move(value);             \
  }                                                \
  Type HttpRequest::getter() const {               \
    std::lock_guard lock(mutex_);                  \
    return config_->field;                         \
  }

// Getters return copies, so callers never hold references into config_ across the lock.
QX_HTTP_FIELD(std::string, requestMethod, setRequestMethod, method)
QX_HTTP_FIELD(Bytes, postBody, setPostBody, body)
QX_HTTP_FIELD(double, timeOutSeconds, setTimeOutSeconds, timeoutSeconds)
QX_HTTP_FIELD(int, numberOfTimesToRetryOnTimeout, setNumberOfTimesToRetryOnTimeout, retries)
QX_HTTP_FIELD(bool, allowCompressedResponse, setAllowCompressedResponse, allowCompressed)
QX_HTTP_FIELD(bool, shouldCompressRequestBody, setShouldCompressRequestBody, compressBody)
QX_HTTP_FIELD(bool, shouldContinueWhenAppEntersBackground, setShouldContinueWhenAppEntersBackground,
              continueInBackground)
QX_HTTP_FIELD(std::filesystem::path, downloadDestinationPath, setDownloadDestinationPath,
              destination)
QX_HTTP_FIELD(bool, allowResumeForFileDownloads, setAllowResumeForFileDownloads, allowResume)
QX_HTTP_FIELD(std::int64_t, maximumFileSize, setMaximumFileSize, maxFileBytes)
QX_HTTP_FIELD(std::string, userAgentString, setUserAgentString, userAgent)
QX_HTTP_FIELD(HttpUserInfo, userInfo, setUserInfo, userInfo)
QX_HTTP_FIELD(std::int64_t, tag, setTag, tag)
QX_HTTP_FIELD(double, threadPriority, setThreadPriority, threadPriority)
QX_HTTP_FIELD(int, queuePriority, setQueuePriority, queuePriority)
QX_HTTP_FIELD(std::shared_ptr<HttpRequestDelegate>, delegate, setDelegate, delegate)
QX_HTTP_FIELD(std::shared_ptr<HttpProgressDelegate>, downloadProgressDelegate,
              setDownloadProgressDelegate, downloadProgress)
QX_HTTP_FIELD(std::shared_ptr<HttpProgressDelegate>, uploadProgressDelegate,
              setUploadProgressDelegate, uploadProgress)
#undef QX_HTTP_FIELD

void HttpRequest::setTemporaryFileDownloadPath(std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  config_->temporary = std::move(path);
}

std::filesystem::path HttpRequest::temporaryFileDownloadPath() const {
  std::lock_guard lock(mutex_);
  // An explicit temporary path wins. Without a destination the result is empty. Otherwise
  // "/tmp/a.zip" gives "/tmp/a.zip.download".
  if (!config_->temporary.empty() || config_->destination.empty()) return config_->temporary;
  return config_->destination.string() + ".download";
}

void HttpRequest::addRequestHeader(std::string name, std::string value) {
  std::lock_guard lock(mutex_);
  // headers.set replaces an earlier value of the same name.
  config_->headers.set(std::move(name), std::move(value));
}

HttpHeaders HttpRequest::requestHeaders() const {
  std::lock_guard lock(mutex_);
  return config_->headers;
}

void HttpRequest::appendPostData(std::string_view data) {
  std::lock_guard lock(mutex_);
  config_->body.insert(config_->body.end(), data.begin(), data.end());
}

HttpRequest::Config HttpRequest::configSnapshot() const {
  Config copy;
  {
    std::lock_guard lock(mutex_);
    copy = *config_;
  }
  // The temporary path is computed after the lock is released, because temporaryFileDownloadPath()
  // locks the non-recursive mutex_ itself.
  copy.temporary = temporaryFileDownloadPath();
  return copy;
}

// --- Running ---

void HttpRequest::startSynchronous() {
  // Holding self keeps the request alive until this call returns.
  auto self = shared_from_this();
  // The main queue is blocked by this call, so callbacks go to a pump run on this thread instead.
  // pump_ must be set before the engine starts so that deliver() sees it.
  bool onMain = hasPlatform() && platform().mainQueue && platform().mainQueue->isCurrent();
  if (onMain) pump_ = std::make_shared<SyncPump>();
  // A request that is cancelled or already started returns at once without blocking.
  if (!markRunning()) return;
  HttpEngine::shared().start(self);
  if (onMain) {
    // Returns once deliverEnd() calls finish(), after the final callbacks have run on this thread.
    pump_->run();
    return;
  }
  std::unique_lock lock(mutex_);
  // Off the main thread this waits only for Ended, so callbacks posted to the main queue may still
  // be pending when it returns.
  ended_.wait(lock, [&] { return response_->phase == Phase::Ended; });
}

void HttpRequest::startAsynchronous() { sharedQueue()->addOperation(shared_from_this()); }

void HttpRequest::cancel() {
  Phase phase;
  {
    std::lock_guard lock(mutex_);
    if (response_->phase == Phase::Ended) return;
    // The flag is set first, so callbacks that are already queued skip their delegates.
    response_->cancelled = true;
    phase = response_->phase;
  }
  // A running transfer is ended by the engine on its own thread. An Idle or Waiting request is
  // ended here directly.
  if (phase == Phase::Running) {
    HttpEngine::shared().cancel(shared_from_this());
  } else {
    end(HttpError{HttpErrorCode::RequestCancelled, http_text::kCancelled});
  }
}

void HttpRequest::clearDelegatesAndCancel() {
  {
    std::lock_guard lock(mutex_);
    config_->delegate.reset();
    config_->downloadProgress.reset();
    config_->uploadProgress.reset();
    // With queueDetached set, queueDelegate() returns null, so the queue's delegate stops hearing
    // from this request.
    response_->queueDetached = true;
  }
  cancel();
}

bool HttpRequest::isExecuting() const {
  std::lock_guard lock(mutex_);
  return response_->phase == Phase::Running;
}

bool HttpRequest::isCancelled() const {
  std::lock_guard lock(mutex_);
  return response_->cancelled;
}

bool HttpRequest::isFinished() const {
  std::lock_guard lock(mutex_);
  return response_->phase == Phase::Ended;
}

bool HttpRequest::markRunning() {
  std::lock_guard lock(mutex_);
  // Starting is allowed only from Idle or Waiting and never after cancelling, so a second start
  // returns false.
  if (response_->cancelled ||
      (response_->phase != Phase::Idle && response_->phase != Phase::Waiting))
    return false;
  response_->phase = Phase::Running;
  return true;
}

bool HttpRequest::markWaiting(std::weak_ptr<HttpRequestQueue> queue) {
  std::lock_guard lock(mutex_);
  // Only a request that has never started can be queued. The queue is kept as a weak_ptr.
  if (response_->phase != Phase::Idle) return false;
  response_->queue = std::move(queue);
  response_->phase = Phase::Waiting;
  return true;
}

// --- Response ---

#define QX_HTTP_RESPONSE(Type, getter, field) \
  Type HttpRequest::getter() const {          \
    std::lock_guard lock(mutex_);             \
    return response_->field;                  \
  }

QX_HTTP_RESPONSE(int, responseStatusCode, status)
QX_HTTP_RESPONSE(std::string, responseStatusMessage, message)
QX_HTTP_RESPONSE(HttpHeaders, responseHeaders, headers)
QX_HTTP_RESPONSE(std::int64_t, contentLength, contentLength)
QX_HTTP_RESPONSE(std::int64_t, partialDownloadSize, partial)
QX_HTTP_RESPONSE(std::int64_t, totalBytesRead, bytesRead)
QX_HTTP_RESPONSE(std::int64_t, totalBytesSent, bytesSent)
QX_HTTP_RESPONSE(Bytes, responseData, body)
QX_HTTP_RESPONSE(std::optional<HttpError>, error, error)
#undef QX_HTTP_RESPONSE

std::string HttpRequest::responseString() const {
  std::lock_guard lock(mutex_);
  // The bytes are copied as they are, with no charset conversion.
  return std::string(response_->body.begin(), response_->body.end());
}

std::string HttpRequest::finalURL() const {
  std::lock_guard lock(mutex_);
  // Before any response finalUrl is empty, so the requested URL is returned.
  return response_->finalUrl.empty() ? url_ : response_->finalUrl;
}

}  // namespace qx
