#include "stats/post_log.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>

#include "base/util_coding.h"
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

std::atomic<int> g_pending{0};

// Marks each report done once the portal answered it, with whatever status.
class ReportDelegate final : public qx::HttpQueueDelegate {
 public:
  void requestFinished(const qx::HttpRequestPtr& request) override {
    if (request->tag() == QXPostLog::kActivationReport) {
      qx::platform().settings->set(kActivatedKey, true);
    } else if (request->tag() == QXPostLog::kCrashReport) {
      std::error_code error;
      std::filesystem::remove(QXPostLog::getCrashLogPath(), error);
    }
    --g_pending;
  }
  void requestFailed(const qx::HttpRequestPtr&) override { --g_pending; }
};

std::shared_ptr<qx::HttpRequest> formPost(const char* path, int tag, const char* field,
                                          std::string value) {
  auto request = qx::HttpFormRequest::create(qx::portalUrl(path));
  request->addPostValue(field, std::move(value));
  request->setTag(tag);
  return request;
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void QXPostLog::postLog(int kind) {
  if (kind == kActivationReport) postLogWhenActived();
  if (kind == kCrashReport) postCrashLog();
}

void QXPostLog::postLogWhenActived() {
  if (qx::platform().settings->getBool(kActivatedKey)) return;
  const std::string info = QXZanboUtil::getDevicePostInfo();
  auto zipped = QXUtilGzip::gzipData(qx::Bytes(info.begin(), info.end()));
  addToNetworkQueue(formPost("/init.html", kActivationReport, "data",
                             QXUtilCoding::base64Encode(zipped.value_or(qx::Bytes{}))));
}

void QXPostLog::postCrashLog() {
  std::string report = readText(getCrashLogPath());
  if (report.empty()) return;
  QXLogCollect::addLogWithKey(qx::events::kBreakdown);
  addToNetworkQueue(formPost("/log.html", kCrashReport, "msg", std::move(report)));
}

std::filesystem::path QXPostLog::getCrashLogPath() { return QXUtilFile::dataPath("crash.log"); }

qx::HttpRequestQueue& QXPostLog::sharePostLog() {
  static const std::shared_ptr<qx::HttpRequestQueue> queue = [] {
    auto created = qx::HttpRequestQueue::create();
    created->setMaxConcurrentOperationCount(kMaxConcurrentReports);
    created->setShouldCancelAllRequestsOnFailure(false);
    created->setDelegate(std::make_shared<ReportDelegate>());
    created->go();
    return created;
  }();
  return *queue;
}

void QXPostLog::addToNetworkQueue(const std::shared_ptr<qx::HttpRequest>& request) {
  ++g_pending;
  sharePostLog().addOperation(request);
}

int QXPostLog::pendingReports() { return g_pending.load(); }
