/*
 * Runs package downloads. Each record in the stored list gets one HTTP request on a shared queue,
 * and the request carries a weak link back to its record so the listeners can update it. Adding,
 * pausing and cancelling take the list lock, change the records and rewrite the queue file. In a
 * batch, new requests are held until the file has been written once, and only then queued.
 */
#include "apps/download_engine.h"

#include <utility>

#include "apps/download_engine_listeners.h"
#include "core/dispatch_queue.h"
#include "core/services.h"
#include "net/http/http_request.h"
#include "platform/platform.h"

namespace {

constexpr const char* kRecordKey = "DownloadRecord";
constexpr const char* kProgressKey = "ProgressDelegate";
constexpr double kTimeOutSeconds = 30.0;
constexpr int kRetriesOnTimeOut = 3;
constexpr double kThreadPriority = 2.0;

}  // namespace

QXDownloadEngine& QXDownloadEngine::downloadEngine() {
  return *qx::services().shared<QXDownloadEngine>([] { return new QXDownloadEngine(); });
}

// One failed transfer does not cancel the others, and at most kMaxConcurrentTransfers run at once.
// Both listeners take the engine by reference.
QXDownloadEngine::QXDownloadEngine()
    : queueListener_(std::make_shared<QueueListener>(*this)),
      dataListener_(std::make_shared<DataListener>(*this)),
      queue_(qx::HttpRequestQueue::create()),
      list_(getDownloadingCfgPath()) {
  queue_->reset();
  queue_->setDelegate(queueListener_);
  queue_->setShowAccurateProgress(true);
  queue_->setMaxConcurrentOperationCount(kMaxConcurrentTransfers);
  queue_->setShouldCancelAllRequestsOnFailure(false);
  queue_->go();
}

// None when the request carries no record or the record is gone.
QXDownloadRecordPtr QXDownloadEngine::recordOf(const qx::HttpRequestPtr& request) {
  // Held weakly: the record holds its request, and a strong link back would keep both alive
  // for the rest of the process.
  auto record = request->userInfoValue<std::weak_ptr<QXDownloadRecord>>(kRecordKey);
  return record ? record->lock() : nullptr;
}

// --- Queueing and control ---

void QXDownloadEngine::addWithDownloadRecord(const QXDownloadRecordPtr& record,
                                             const Progress& progress) {
  // A record without a game id is ignored, and a game whose request is still running is not added
  // twice. Otherwise the record's earlier failure is cleared, and it is marked queued with paths
  // taken from the new request.
  if (!record) return;
  auto gameID = record->gameID.get();
  if (!gameID) return;
  std::lock_guard lock(list_.lock());
  if (isInRequestQueueWithGameID(gameID)) return;
  list_.put(record);
  auto request = makeRequest(record->url.get().value_or(""), record, progress);
  // The record learns its request before the queue can start it, so every callback finds it.
  record->request.set(request);
  record->isFailed = false;
  record->failureReason.set(std::nullopt);
  record->downloadPath.set(request->downloadDestinationPath().string());
  record->tempPath.set(request->temporaryFileDownloadPath().string());
  record->dowloadState = QXDownloadStateQueued;
  // The temporary file's directory must exist before the transfer writes there.
  creatDirWithPath(request->temporaryFileDownloadPath());
  // Stored before its transfer can start: a transfer that ends before the queue file names it
  // would leave a package that no list knows, should the process die then.
  list_.write();
  startOrHold(request);
}

// In a batch, runBatch queues the held request once the file has been written; a request cancelled
// meanwhile is dropped there.
void QXDownloadEngine::startOrHold(const qx::HttpRequestPtr& request) {
  if (list_.inBatch())
    heldRequests_.push_back(request);
  else
    queue_->addOperation(request);
}

// Its callers here hold list_.lock(), and heldRequests_ is only touched with that lock held.
std::vector<qx::HttpRequestPtr> QXDownloadEngine::requestsLocked() const {
  auto requests = queue_->operations();
  requests.insert(requests.end(), heldRequests_.begin(), heldRequests_.end());
  return requests;
}

// Runs on the engine task queue, with no progress delegate.
void QXDownloadEngine::addWithDownloadRecordAsyn(const QXDownloadRecordPtr& record) {
  engineTaskQueue().background([this, record] { addWithDownloadRecord(record); });
}

// Resuming is adding again; the request allows resumed file downloads, so a partial temporary file
// can be continued.
void QXDownloadEngine::resumeWithDownloadRecord(const QXDownloadRecordPtr& record,
                                                const Progress& progress) {
  addWithDownloadRecord(record, progress);
}

void QXDownloadEngine::resumeWithDownloadRecordAsyn(const QXDownloadRecordPtr& record) {
  engineTaskQueue().background([this, record] { resumeWithDownloadRecord(record); });
}

void QXDownloadEngine::resumeWithGameID(const GameID& gameID) {
  if (auto record = list_.find(gameID)) resumeWithDownloadRecord(record);
}

// Unlike the other Asyn methods, this one uses the default global queue, not the engine task
// queue.
void QXDownloadEngine::resumeWithGameIDAsyn(const GameID& gameID) {
  qx::globalQueue(qx::QueuePriority::Default).async([this, gameID] { resumeWithGameID(gameID); });
}

// clearDelegatesAndCancel keeps the listeners from hearing of the cancelled transfer, so only this
// loop sets the state. Held requests are matched too, and cancelling one makes runBatch drop it.
void QXDownloadEngine::stop(const std::string& gameID, QXDownloadState state) {
  for (const auto& request : requestsLocked()) {
    auto record = recordOf(request);
    // A transfer that has ended is on its way to installation: it is no longer stopped.
    if (!record || record->gameID.get() != gameID || request->isFinished()) continue;
    request->clearDelegatesAndCancel();
    record->dowloadState = state;
  }
}

// Pausing keeps the record in the list and rewrites the file with its new state. Cancelling
// removes the record and writes the file only when something was removed.
void QXDownloadEngine::pauseWithGameID(const GameID& gameID) {
  if (!gameID) return;
  std::lock_guard lock(list_.lock());
  stop(*gameID, QXDownloadStatePaused);
  list_.write();
}

void QXDownloadEngine::cancelWithGameID(const GameID& gameID) {
  if (!gameID) return;
  std::lock_guard lock(list_.lock());
  stop(*gameID, QXDownloadStateCancelled);
  if (list_.remove(gameID)) list_.write();
}

// Only requests already in the queue are matched; no record or list entry changes.
void QXDownloadEngine::cancel(const std::string& url) {
  std::lock_guard lock(list_.lock());
  for (const auto& request : queue_->operations())
    if (request->url() == url) request->clearDelegatesAndCancel();
}

// Example: a batch adding games a and b writes the queue file once, after both records are in, and
// only then queues their two requests. Null records are skipped, and finish runs after the lock is
// released.
template <class Operation>
void QXDownloadEngine::runBatch(const Records& records, const std::function<void()>& finish,
                                Operation operation) {
  {
    std::lock_guard lock(list_.lock());
    list_.setBatch(true);
    for (const auto& record : records)
      if (record) operation(record);
    list_.setBatch(false);
    list_.write();
    for (const auto& request : std::exchange(heldRequests_, {}))
      if (!request->isCancelled()) queue_->addOperation(request);
  }
  if (finish) finish();
}

void QXDownloadEngine::addDownloadBatch(const Records& records,
                                        const std::function<void()>& finish) {
  runBatch(records, finish,
           [this](const QXDownloadRecordPtr& record) { addWithDownloadRecord(record); });
}

void QXDownloadEngine::pauseDownloadBatch(const Records& records,
                                          const std::function<void()>& finish) {
  runBatch(records, finish,
           [this](const QXDownloadRecordPtr& record) { pauseWithGameID(record->gameID.get()); });
}

void QXDownloadEngine::cancelDownloadBatch(const Records& records,
                                           const std::function<void()>& finish) {
  runBatch(records, finish,
           [this](const QXDownloadRecordPtr& record) { cancelWithGameID(record->gameID.get()); });
}

// --- Queries ---

bool QXDownloadEngine::isInRequestQueueWithGameID(const GameID& gameID) const {
  // The first request found for the game decides, through its record's isRequesting.
  if (!gameID) return false;
  std::lock_guard lock(list_.lock());
  for (const auto& request : requestsLocked()) {
    auto record = recordOf(request);
    if (record && record->gameID.get() == gameID) return record->isRequesting();
  }
  return false;
}

// Membership in the stored list, whatever the state of the transfer.
bool QXDownloadEngine::isInDownloadQueueWithGameID(const GameID& gameID) const {
  return list_.indexOf(gameID) >= 0;
}

int QXDownloadEngine::indexInDownloadingQueueWithGameID(const GameID& gameID) const {
  return list_.indexOf(gameID);
}

int QXDownloadEngine::getDownloadRecordIndexWithGameID(const GameID& gameID) const {
  return list_.indexOf(gameID);
}

QXDownloadRecordPtr QXDownloadEngine::getDownloadRecordWithGameID(const GameID& gameID) const {
  return list_.find(gameID);
}

QXDownloadEngine::Records QXDownloadEngine::getDownloadList() const { return list_.records(); }

size_t QXDownloadEngine::getDownloadCount() const { return list_.size(); }

// Counts the queue's requests only; held requests are not included.
size_t QXDownloadEngine::getRequestCount() const { return queue_->requestsCount(); }

qx::HttpRequestPtr QXDownloadEngine::getRequestWithUrl(const std::string& url) const {
  for (const auto& request : queue_->operations())
    if (request->url() == url) return request;
  return nullptr;
}

// --- Requests ---

qx::HttpRequestPtr QXDownloadEngine::makeRequest(const std::string& url,
                                                 const QXDownloadRecordPtr& record,
                                                 const Progress& progress) {
  // A missing game id builds the paths from the url and an empty id. The progress delegate is kept
  // in the user info and is also set on the request.
  auto request = qx::HttpRequest::create(url);
  qx::HttpUserInfo info{{kRecordKey, std::weak_ptr<QXDownloadRecord>(record)}};
  if (progress) info.emplace(kProgressKey, progress);
  request->setUserInfo(std::move(info));
  request->setDownloadProgressDelegate(progress);
  std::string gameID = record->gameID.get().value_or("");
  request->setDownloadDestinationPath(getSavePath(url, gameID));
  request->setTemporaryFileDownloadPath(getTempPath(url, gameID));
  request->setAllowResumeForFileDownloads(true);
  // The size the portal announced bounds an answer that announces none.
  request->setMaximumFileSize(static_cast<std::int64_t>(record->contentLenth.load()));
  // A transfer that times out is retried up to 3 times, at 30 seconds each, before it fails.
  request->setNumberOfTimesToRetryOnTimeout(kRetriesOnTimeOut);
  request->setTimeOutSeconds(kTimeOutSeconds);
  request->setShouldContinueWhenAppEntersBackground(true);
  request->setDelegate(dataListener_);
  request->setThreadPriority(kThreadPriority);
  request->setQueuePriority(qx::http_priority::kVeryHigh);
  return request;
}

// Queues the request at once; it stores no record, writes no queue file and is never held for a
// batch.
qx::HttpRequestPtr QXDownloadEngine::createRequest(const std::string& url,
                                                   const QXDownloadRecordPtr& record,
                                                   const Progress& progress) {
  auto request = makeRequest(url, record, progress);
  queue_->addOperation(request);
  creatDirWithPath(request->temporaryFileDownloadPath());
  return request;
}

// Passing false disables the idle timer, which keeps the screen from locking; without a device
// nothing happens.
void QXDownloadEngine::setAutoLockScreen(bool autoLock) {
  if (auto device = qx::platform().device) device->setIdleTimerDisabled(!autoLock);
}
