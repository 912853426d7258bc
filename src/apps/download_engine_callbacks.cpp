// The steps of a transfer: each changes the record on the engine task queue, then tells the
// observers on the main queue.
#include <filesystem>

#include "apps/download_engine.h"
#include "apps/download_engine_listeners.h"
#include "apps/download_speed.h"
#include "core/fail_point.h"
#include "net/http/http_request.h"
#include "platform/platform.h"

namespace {

double now() { return qx::platform().clock->monotonicSeconds(); }

bool isSuccess(int status) { return status >= 200 && status < 300; }

// The package arrived: a 2xx answer, or a 416 that told the partial file was already whole (the
// facility then moved it into place). Any other answer left the destination alone.
bool delivered(const qx::HttpRequest& request) {
  int status = request.responseStatusCode();
  std::error_code ignored;
  return isSuccess(status) ||
         (status == 416 && std::filesystem::exists(request.downloadDestinationPath(), ignored));
}

// The transfer's own failure text, or the status of an answer that was not the package.
std::string failureReasonOf(const qx::HttpRequest& request) {
  if (auto error = request.error()) return error->description;
  return "the server answered with status " + std::to_string(request.responseStatusCode());
}

}  // namespace

void QXDownloadEngine::step(const qx::HttpRequestPtr& request,
                            std::function<void(QXDownloadRecord&)> change, Notify notify,
                            std::function<void()> after) {
  engineTaskQueue().background([this, request, change = std::move(change), notify,
                                after = std::move(after)] {
    auto record = recordOf(request);
    // A stopped request, or one its record has replaced, changes nothing any more. Checked and
    // changed under the list's lock, which pause and cancel hold while they stop the request.
    std::unique_lock lock(list_.lock());
    if (!record || request->isCancelled() || record->request.get() != request) return;
    change(*record);
    lock.unlock();
    engineTaskQueue().foreground([this, request, record, notify, after] {
      if (request->isCancelled()) return;
      performDelegates([&](QXDownloadDelegate& observer) { (observer.*notify)(request, record); });
      if (after) after();
    });
  });
}

void QXDownloadEngine::requestStarted(const qx::HttpRequestPtr& request) {
  step(
      request, [](QXDownloadRecord& record) { record.dowloadState = QXDownloadStateStarted; },
      &QXDownloadDelegate::fetchStart, [] { setAutoLockScreen(false); });
}

void QXDownloadEngine::requestHeaders(const qx::HttpRequestPtr& request) {
  // An error page says nothing about the package's size.
  if (!isSuccess(request->responseStatusCode())) return;
  step(
      request,
      [this, request](QXDownloadRecord& record) {
        auto length = static_cast<std::uint64_t>(request->contentLength());
        auto partial = static_cast<std::uint64_t>(request->partialDownloadSize());
        if (length != 0) record.contentLenth = length + partial;
        record.tempLenth = partial;
        record.tempPath.set(request->temporaryFileDownloadPath().string());
        record.lastDate = now();
        list_.write();
      },
      &QXDownloadDelegate::fetchHeader);
}

void QXDownloadEngine::requestData(const qx::HttpRequestPtr& request, std::int64_t length) {
  if (!isSuccess(request->responseStatusCode())) return;  // an error page's bytes are no progress
  step(
      request,
      [this, length](QXDownloadRecord& record) {
        qx::receiveBytes(record, static_cast<std::uint64_t>(length), now());
        list_.writeIfDue(now());
      },
      &QXDownloadDelegate::fetchReceiveData);
}

void QXDownloadEngine::requestFinished(const qx::HttpRequestPtr& request) {
  // An answer that is not the package (a 404 page, say) is a failure: the record stays for a
  // later resume instead of going to installation.
  if (!delivered(*request)) return requestFailed(request);
  qx::failPoint("download-finished");
  step(
      request, [this, request](QXDownloadRecord&) { finish(recordOf(request)); },
      &QXDownloadDelegate::fetchComplete);
}

void QXDownloadEngine::finish(const QXDownloadRecordPtr& record) {
  std::lock_guard lock(list_.lock());
  record->dowloadState = QXDownloadStateFinished;
  if (handOff_) handOff_(record);
  qx::failPoint("download-handed-off");
  if (list_.remove(record->gameID.get())) list_.write();
  qx::failPoint("download-record-gone");
}

void QXDownloadEngine::requestFailed(const qx::HttpRequestPtr& request) {
  step(
      request,
      [reason = failureReasonOf(*request)](QXDownloadRecord& record) {
        record.isFailed = true;
        record.failureReason.set(reason);
        record.dowloadState = QXDownloadStateFailed;
      },
      &QXDownloadDelegate::fetchFailed);
}

void QXDownloadEngine::queueFinished() {
  engineTaskQueue().background([this] {
    list_.write();
    engineTaskQueue().foreground([this] {
      performDelegates([](QXDownloadDelegate& observer) { observer.queueComplete(); });
      setAutoLockScreen(true);
    });
  });
}
