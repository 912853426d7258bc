/*
 * Sends the activation and crash reports as form posts through one shared request queue. The queue
 * runs up to three requests at once and keeps going after a failure. Each report raises a pending
 * count when queued. The queue's delegate lowers it on an answer or a failure, and on an answer it
 * also marks activation done in settings or deletes the crash log.
 */
#include "stats/post_log.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>

#include "base/util_coding.h"
#include "core/services.h"
#include "core/util_file.h"
#include "net/http/http_form_request.h"
#include "net/http/http_request_queue.h"
#include "net/portal_url.h"
#include "net/util_gzip.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace {

constexpr const char* kActivatedKey = "firstActivedState";
constexpr int kMaxConcurrentReports = 3;

// The report queue and how many of its reports await an answer.
struct Reports {
  std::shared_ptr<qx::HttpRequestQueue> queue;
  // Atomic because it is raised on the caller's queue and lowered in the queue's callbacks.
  std::atomic<int> pending{0};
};

Reports& reports();

// Marks each report done once the portal answered it, with whatever status.
class ReportDelegate final : public qx::HttpQueueDelegate {
 public:
  void requestFinished(const qx::HttpRequestPtr& request) override {
    if (request->tag() == QXPostLog::kActivationReport) {
      // The marker is set only on an answer, so after a transport failure postLogWhenActived sends
      // the report again next time.
      qx::platform().settings->set(kActivatedKey, true);
    } else if (request->tag() == QXPostLog::kCrashReport) {
      std::error_code error;
      // The error_code overload keeps a missing or locked file from throwing inside the callback.
      std::filesystem::remove(QXPostLog::getCrashLogPath(), error);
    }
    --reports().pending;
  }
  void requestFailed(const qx::HttpRequestPtr&) override { --reports().pending; }
};

Reports& reports() {
  return *qx::services().shared<Reports>([] {
    auto created = std::make_shared<Reports>();
    created->queue = qx::HttpRequestQueue::create();
    created->queue->setMaxConcurrentOperationCount(kMaxConcurrentReports);
    created->queue->setShouldCancelAllRequestsOnFailure(false);
    created->queue->setDelegate(std::make_shared<ReportDelegate>());
    created->queue->go();
    return created;
  });
}

std::shared_ptr<qx::HttpRequest> formPost(const char* path, int tag, const char* field,
                                          std::string value) {
  auto request = qx::HttpFormRequest::create(qx::portalUrl(path));
  request->addPostValue(field, std::move(value));
  request->setTag(tag);
  return request;
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields an empty string, which postCrashLog treats as nothing to
  // send.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void QXPostLog::postLog(int kind) {
  if (kind == kActivationReport) postLogWhenActived();
  if (kind == kCrashReport) postCrashLog();
}

void QXPostLog::postLogWhenActived() {
  // Once an answer has set the marker, no activation report is built again.
  if (qx::platform().settings->getBool(kActivatedKey)) return;
  const std::string info = QXZanboUtil::getDevicePostInfo();
  auto zipped = QXUtilGzip::gzipData(qx::Bytes(info.begin(), info.end()));
  addToNetworkQueue(formPost("/init.html", kActivationReport, "data",
                             QXUtilCoding::base64Encode(zipped.value_or(qx::Bytes{}))));
}

void QXPostLog::postCrashLog() {
  std::string report = readText(getCrashLogPath());
  if (report.empty()) return;
  // Counted once per call, so a crash log that keeps failing to send adds a "breakdown" record at
  // every attempt.
  QXLogCollect::addLogWithKey(qx::events::kBreakdown);
  addToNetworkQueue(formPost("/log.html", kCrashReport, "msg", std::move(report)));
}

std::filesystem::path QXPostLog::getCrashLogPath() { return QXUtilFile::dataPath("crash.log"); }

qx::HttpRequestQueue& QXPostLog::sharePostLog() { return *reports().queue; }

void QXPostLog::addToNetworkQueue(const std::shared_ptr<qx::HttpRequest>& request) {
  // Raised before the request is added, so a quick callback cannot lower the count below the true
  // number of outstanding reports.
  ++reports().pending;
  sharePostLog().addOperation(request);
}

int QXPostLog::pendingReports() { return reports().pending.load(); }
