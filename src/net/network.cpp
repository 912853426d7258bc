/*
 * Runs HTTP requests on top of the transfer facility. GET and the three POST helpers each pick a
 * Kind, and make() builds a QXRequest from it, lists it in requests_, shows it to whenCreate and
 * the caller's block, then starts it: synchronously, at once, or after delay. A single
 * EngineDelegate routes facility callbacks to the default engine, whose handlers act only on
 * listed requests. They move the request's state, add to the byte counters and unlist it when it
 * ends. A GET answered with 4xx puts its URL on a timed block list that later GETs consult.
 */
#include "net/network.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/atomic_file.h"
#include "core/services.h"
#include "core/util_file.h"
#include "net/http/http_request.h"
#include "platform/platform.h"

// queuePriority orders waiting requests; checksBlackList makes make() refuse blocked URLs.
struct QXNetwork::Kind {
  const char* method;
  double timeOutSeconds;
  int queuePriority;
  double threadPriority;
  bool checksBlackList;
};

namespace {

// Passed to every request as its number of retries after a time-out.
constexpr int kRetriesOnTimeOut = 2;

// Hands the facility's events for the engine's requests to the engine.
class EngineDelegate final : public qx::HttpRequestDelegate, public qx::HttpProgressDelegate {
 public:
  // Yields null for a request that is not a QXRequest; owns() in every handler then rejects it.
  static QXRequestPtr cast(const qx::HttpRequestPtr& request) {
    return std::dynamic_pointer_cast<QXRequest>(request);
  }
  // Always the single default engine, which is the only one that lists requests.
  static QXNetwork& engine() { return QXNetwork::defaultQueue(); }

  void requestStarted(const qx::HttpRequestPtr& r) override { engine().requestStarted(cast(r)); }
  void requestDidReceiveResponseHeaders(const qx::HttpRequestPtr& r,
                                        const qx::HttpHeaders&) override {
    engine().requestReceivedHeaders(cast(r));
  }
  void requestFinished(const qx::HttpRequestPtr& r) override { engine().requestFinished(cast(r)); }
  void requestFailed(const qx::HttpRequestPtr& r) override {
    engine().requestEndedAsFailure(cast(r));
  }
  // Redirects and both authentication hooks are treated as failures, so the request ends FAILED
  // instead of proceeding.
  void requestWillRedirectToURL(const qx::HttpRequestPtr& r, const std::string&) override {
    engine().requestEndedAsFailure(cast(r));
  }
  void authenticationNeededForRequest(const qx::HttpRequestPtr& r) override {
    engine().requestEndedAsFailure(cast(r));
  }
  void proxyAuthenticationNeededForRequest(const qx::HttpRequestPtr& r) override {
    engine().requestEndedAsFailure(cast(r));
  }
  // Both progress and size-change events only refresh the request's progress; the byte counts
  // passed in are unused.
  void requestDidReceiveBytes(const qx::HttpRequestPtr& r, std::int64_t) override {
    engine().requestReceivedBytes(cast(r));
  }
  void requestIncrementDownloadSizeBy(const qx::HttpRequestPtr& r, std::int64_t) override {
    engine().requestReceivedBytes(cast(r));
  }
  void requestDidSendBytes(const qx::HttpRequestPtr& r, std::int64_t) override {
    engine().requestSentBytes(cast(r));
  }
  void requestIncrementUploadSizeBy(const qx::HttpRequestPtr& r, std::int64_t) override {
    engine().requestSentBytes(cast(r));
  }
};

// One delegate for all requests, created on first use and shared by pointer.
const std::shared_ptr<EngineDelegate>& engineDelegate() {
  static const auto instance = std::make_shared<EngineDelegate>();
  return instance;
}

// Only GET consults the block list; file uploads get 120 seconds against 30.
const QXNetwork::Kind kGet{"GET", 30, qx::http_priority::kLow, 0.5, true};
const QXNetwork::Kind kPostData{"POST", 30, qx::http_priority::kHigh, 1.0, false};
const QXNetwork::Kind kPostFiles{"POST", 120, qx::http_priority::kHigh, 1.0, false};

// Accepts only a single path component: not empty, not "." or "..", and without a slash.
bool isBareFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

void addFields(QXRequest& request, const qx::FormFields& fields) {
  for (const auto& [key, value] : fields) request.addPostValue(key, value);
}

}  // namespace

QXNetwork& QXNetwork::defaultQueue() {
  return *qx::services().shared<QXNetwork>([] { return new QXNetwork(); });
}

QXRequestPtr QXNetwork::GET(const std::string& url, bool sync,
                            std::shared_ptr<QXRequestResponder> responder,
                            const RequestBlock& block) {
  return make(url, kGet, std::move(responder), nullptr, sync, block);
}

QXRequestPtr QXNetwork::POSTData(const std::string& url, const qx::Bytes& data, bool sync,
                                 std::shared_ptr<QXRequestResponder> responder,
                                 const RequestBlock& block) {
  // The fill lambdas capture by reference, which holds because make() runs fill before it returns.
  return make(
      url, kPostData, std::move(responder),
      [&data](QXRequest& request) { request.setPostBody(data); }, sync, block);
}

QXRequestPtr QXNetwork::POSTParams(const std::string& url, const qx::FormFields& fields, bool sync,
                                   std::shared_ptr<QXRequestResponder> responder,
                                   const RequestBlock& block) {
  return make(
      url, kPostData, std::move(responder),
      [&fields](QXRequest& request) { addFields(request, fields); }, sync, block);
}

QXRequestPtr QXNetwork::POSTFiles(const std::string& url, const qx::FormFiles& files,
                                  const qx::FormFields& fields, bool sync,
                                  std::shared_ptr<QXRequestResponder> responder,
                                  const RequestBlock& block) {
  const auto fill = [&files, &fields](QXRequest& request) {
    addFields(request, fields);
    for (const auto& [name, content] : files) {
      // Entries with a rejected name, or content that is neither string nor data, are skipped
      // without notice.
      if (!isBareFileName(name) || !(content.isString() || content.isData())) continue;
      const auto path = QXUtilFile::dataPath(name);
      const std::string bytes = content.isString()
                                    ? content.asString()
                                    : std::string(content.data().begin(), content.data().end());
      // A file that fails to write is left out of the request; only written files are attached by
      // path.
      if (qx::writeFileAtomically(path, bytes)) request.addFile(path, name);
    }
  };
  return make(url, kPostFiles, std::move(responder), fill, sync, block);
}

QXRequestPtr QXNetwork::make(const std::string& url, const Kind& kind,
                             std::shared_ptr<QXRequestResponder> responder,
                             const std::function<void(QXRequest&)>& fill, bool sync,
                             const RequestBlock& block) {
  // Returns null with nothing listed when offline, or when a GET targets a blocked URL.
  if (!online || (kind.checksBlackList && isBlocked(url))) return nullptr;
  auto request = QXRequest::create(url, std::move(responder));
  request->setRequestMethod(kind.method);
  request->setTimeOutSeconds(kind.timeOutSeconds);
  request->setNumberOfTimesToRetryOnTimeout(kRetriesOnTimeOut);
  request->setThreadPriority(kind.threadPriority);
  request->setQueuePriority(kind.queuePriority);
  request->setShouldContinueWhenAppEntersBackground(true);
  request->setDelegate(engineDelegate());
  request->setDownloadProgressDelegate(engineDelegate());
  request->setUploadProgressDelegate(engineDelegate());
  if (fill) fill(*request);
  {
    // Listed before whenCreate, block and start, so callbacks fired during a synchronous start
    // pass owns(). The lock is released before any user code runs.
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  if (whenCreate) whenCreate(request);
  if (block) block(request);
  start(request, sync);
  return request;
}

void QXNetwork::start(const QXRequestPtr& request, bool sync) {
  if (sync) {
    request->startSynchronous();
    return;
  }
  if (delay <= 0) {
    request->startAsynchronous();
    return;
  }
  std::lock_guard lock(mutex_);
  // Rounded up to whole milliseconds. The default 0.1f widens to slightly above 0.1, so 1000 times
  // it is just over 100 and the wait is 101 ms.
  const auto wait = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(delay * 1000)));
  // The timer id is kept under the request's address so cancelRequest can withdraw it. The task
  // erases its own entry and does nothing if the entry is already gone.
  pendingStarts_[request.get()] = qx::platform().mainQueue->postDelayed(wait, [this, request] {
    {
      std::lock_guard inner(mutex_);
      if (pendingStarts_.erase(request.get()) == 0) return;
    }
    request->startAsynchronous();
  });
}

bool QXNetwork::requesting(const std::string& url, const QXRequestResponder* responder) const {
  return !requests(url, responder).empty();
}

// Returns a copy made under the lock, so callers can cancel matches without holding it.
std::vector<QXRequestPtr> QXNetwork::requests(const std::optional<std::string>& url,
                                              const QXRequestResponder* responder) const {
  std::lock_guard lock(mutex_);
  std::vector<QXRequestPtr> found;
  for (const auto& request : requests_) {
    if (url && !request->is(*url)) continue;
    // Responders match by address.
    if (responder != nullptr && request->responder().get() != responder) continue;
    found.push_back(request);
  }
  return found;
}

bool QXNetwork::isNetworkInUse() const {
  std::lock_guard lock(mutex_);
  return !requests_.empty();
}

double QXNetwork::bandwidthUsedPerSecond() {
  return qx::HttpRequest::averageBandwidthUsedPerSecond();
}

void QXNetwork::cancelRequest(const QXRequestPtr& request) {
  if (!request) return;
  {
    std::lock_guard lock(mutex_);
    // The delayed start is withdrawn under the lock. The running request is cancelled outside it,
    // because the state change reaches the responder.
    if (auto pending = pendingStarts_.find(request.get()); pending != pendingStarts_.end()) {
      qx::platform().mainQueue->cancel(pending->second);
      pendingStarts_.erase(pending);
    }
  }
  // An ended request keeps its state, but it is still unlisted.
  if (owns(request) && !request->isFinal()) {
    request->clearDelegatesAndCancel();
    request->changeState(QXRequest::STATE_CANCELLED);
  }
  forget(request);
}

void QXNetwork::cancelRequestByResponder(const QXRequestResponder* responder) {
  // requests() hands back a copy, so cancelRequest can unlist entries while this loop runs.
  for (const auto& request : requests(std::nullopt, responder)) cancelRequest(request);
}

// A null responder matches every request.
void QXNetwork::cancelAllRequests() { cancelRequestByResponder(nullptr); }

void QXNetwork::blockURL(const std::string& url) {
  std::lock_guard lock(mutex_);
  // Stores when the URL was blocked; blocking it again restarts the period.
  blackList_[url] = qx::platform().clock->wallSeconds();
}

bool QXNetwork::isBlocked(const std::string& url) const {
  std::lock_guard lock(mutex_);
  if (!blackListEnable) return false;
  const auto entry = blackList_.find(url);
  // A URL blocked at 1000 s with a 300 s timeout is refused until just before 1300 s. Entries are
  // never removed; they only stop matching.
  return entry != blackList_.end() &&
         qx::platform().clock->wallSeconds() - entry->second < blackListTimeout;
}

void QXNetwork::requestStarted(const QXRequestPtr& request) {
  if (!owns(request)) return;
  request->changeState(QXRequest::STATE_SENDING);
  // Counts the POST body when the request starts; the 32-bit counter wraps on overflow.
  bytesUpload_ += static_cast<std::uint32_t>(request->postBody().size());
  updated(request);
}

void QXNetwork::requestReceivedHeaders(const QXRequestPtr& request) {
  if (!owns(request)) return;
  request->changeState(QXRequest::STATE_RECVING);
  updated(request);
}

void QXNetwork::requestFinished(const QXRequestPtr& request) {
  if (!owns(request)) return;
  bytesDownload_ += static_cast<std::uint32_t>(request->responseData().size());
  const int status = request->responseStatusCode();
  // Only GETs answered 400 to 499 block their URL; any status other than 200 ends FAILED.
  if (request->requestMethod() == "GET" && status >= 400 && status <= 499) blockURL(request->url());
  request->changeState(status == 200 ? QXRequest::STATE_SUCCEED : QXRequest::STATE_FAILED);
  // Unlisted before whenUpdate runs, so the hook already sees requesting() false for the URL.
  forget(request);
  updated(request);
}

void QXNetwork::requestEndedAsFailure(const QXRequestPtr& request) {
  if (!owns(request)) return;
  // Every failure routed here gets the same error code, whatever the facility reported.
  request->setErrorCode(-1);
  request->changeState(QXRequest::STATE_FAILED);
  // Ends a redirect or an authentication request here instead of following it; nobody hears more.
  request->clearDelegatesAndCancel();
  forget(request);
  updated(request);
}

void QXNetwork::requestSentBytes(const QXRequestPtr& request) {
  if (owns(request)) request->updateSendProgress();
}

void QXNetwork::requestReceivedBytes(const QXRequestPtr& request) {
  if (owns(request)) request->updateRecvProgress();
}

bool QXNetwork::owns(const QXRequestPtr& request) const {
  if (!request) return false;
  std::lock_guard lock(mutex_);
  // Matches by pointer identity.
  return std::find(requests_.begin(), requests_.end(), request) != requests_.end();
}

bool QXNetwork::forget(const QXRequestPtr& request) {
  std::lock_guard lock(mutex_);
  return std::erase(requests_, request) > 0;
}

void QXNetwork::updated(const QXRequestPtr& request) {
  // Called without the lock held.
  if (whenUpdate) whenUpdate(request);
}
