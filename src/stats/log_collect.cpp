/*
 * Counts identical statistics records in one shared in-memory table and uploads that table to the
 * portal. addLog subscribes to the ticker when the table goes from empty to non-empty. Each tick
 * then queues a background check, which uploads once checkTimeToPost holds. uploadNow renders and
 * clears the table under the lock, unsubscribes, stamps the upload time and counts one pending
 * upload. The request's delegate takes that count back on an answer or a failure alike.
 */
#include "stats/log_collect.h"

#include <cmath>
#include <functional>
#include <memory>

#include "core/services.h"
#include "core/task_queue.h"
#include "net/http/http_request.h"
#include "net/portal_url.h"
#include "net/util_gzip.h"
#include "net/util_m9.h"
#include "platform/platform.h"

namespace {

constexpr double kPostIntervalSeconds = 600;
constexpr double kTickSeconds = 2.0;
constexpr int kStatisticsVersion = 3;

// Hears the end of one upload; the answer itself is not examined.
class UploadDelegate final : public qx::HttpRequestDelegate {
 public:
  explicit UploadDelegate(std::function<void()> done) : done_(std::move(done)) {}
  void requestFinished(const qx::HttpRequestPtr&) override { done_(); }
  void requestFailed(const qx::HttpRequestPtr&) override { done_(); }

 private:
  std::function<void()> done_;
};

// m9(gzip(UTF-8 text)); absent when an encoder fails, and the request then goes without a body.
std::optional<qx::Bytes> encodeBody(const std::string& text) {
  auto zipped = QXUtilGzip::gzipData(qx::Bytes(text.begin(), text.end()));
  return zipped ? QXUtilM9::M9Encode(*zipped) : std::nullopt;
}

}  // namespace

QXLogCollect& QXLogCollect::sharedInstance() {
  return *qx::services().shared<QXLogCollect>([] {
    auto* collector = new QXLogCollect();
    // The interval is set here, but ticks reach the collector only after the first record
    // subscribes it.
    collector->setTickerInterval(kTickSeconds);
    return collector;
  });
}

void QXLogCollect::addLogWithKey(std::string_view record) { sharedInstance().addLog(record); }

void QXLogCollect::addLogWithFormat(std::string_view format,
                                    std::initializer_list<qx::RecordArg> args) {
  sharedInstance().addLog(qx::formatRecord(format, args));
}

void QXLogCollect::stop() { sharedInstance().postCollectLog(); }

void QXLogCollect::addLog(std::string_view record) {
  if (record.empty()) return;
  std::lock_guard lock(mutex_);
  // Subscribing only on the step from empty to non-empty keeps one observation per batch;
  // clearLogs and uploadNow drop it when they empty the table.
  if (table_.empty()) observeTick();
  // Duplicates share one entry; adding "startup```" three times renders the line "startup```=3".
  ++table_[std::string(record)];
}

std::string QXLogCollect::getLogsString() const {
  std::lock_guard lock(mutex_);
  return renderLocked();
}

std::string QXLogCollect::renderLocked() const {
  std::string text;
  for (const auto& [record, count] : table_) {
    if (!text.empty()) text += '\n';
    text += record + '=' + std::to_string(count);
  }
  return text;
}

void QXLogCollect::clearLogs() {
  std::lock_guard lock(mutex_);
  table_.clear();
  unobserveTick();
}

bool QXLogCollect::checkTimeToPost() const {
  std::lock_guard lock(mutex_);
  if (!lastUpload_) return true;
  // Taking the absolute value lets a clock set backwards count too, and truncation means 599.9
  // seconds is not yet enough.
  const double since = std::trunc(std::fabs(qx::platform().clock->wallSeconds() - *lastUpload_));
  return since >= kPostIntervalSeconds;
}

void QXLogCollect::postCollectLog() {
  QXTaskQueue::sharedInstance().background([this] { uploadNow(); });
}

void QXLogCollect::handleTick(double) {
  QXTaskQueue::sharedInstance().background([this] {
    // Ticks arrive on the main thread, so the time check and the upload both run off it on the
    // background queue.
    if (checkTimeToPost()) uploadNow();
  });
}

std::map<std::string, std::int64_t> QXLogCollect::logs() const {
  std::lock_guard lock(mutex_);
  return table_;
}

int QXLogCollect::pendingUploads() const {
  std::lock_guard lock(mutex_);
  return pendingUploads_;
}

void QXLogCollect::uploadNow() {
  std::string text;
  {
    // Rendered and cleared under one lock, so a record added meanwhile goes to the next upload.
    std::lock_guard lock(mutex_);
    // With an empty table, nothing is sent and lastUpload_ keeps its old value, so a stop() with
    // nothing recorded does not delay the next timed upload.
    if (table_.empty()) return;
    text = renderLocked();
    table_.clear();
    unobserveTick();
    // Stamped before the request starts, so a failed upload still counts as one for the 600-second
    // interval, and its rendered records are not put back.
    lastUpload_ = qx::platform().clock->wallSeconds();
    ++pendingUploads_;
  }
  auto request = qx::HttpRequest::create(
      qx::portalUrl("/stat.html", "sv=" + std::to_string(kStatisticsVersion)));
  request->setRequestMethod("POST");
  request->setShouldContinueWhenAppEntersBackground(true);
  // When encoding fails, the POST still goes out, with no body.
  if (auto body = encodeBody(text)) request->setPostBody(std::move(*body));
  request->setDelegate(std::make_shared<UploadDelegate>([this] {
    std::lock_guard lock(mutex_);
    // Runs on an answer and on a failure alike, so pendingUploads returns to zero either way.
    --pendingUploads_;
  }));
  request->startAsynchronous();
}
