/*
 * Records each notice under one mutex and prints it as a labelled line when an echo stream is set.
 * Every notice method goes through record with its kind and label. Alerts are both recorded and
 * queued, and answerAlert takes the oldest one off the queue and runs the chosen button's block.
 */
#include "hosts/linux/headless_notices.h"

namespace qx::linux_host {

void HeadlessNotices::record(NoticeRecord::Kind kind, const std::string& label,
                             const std::string& text) {
  std::lock_guard lock(mutex_);
  // Only kind and text are stored; the label appears only in the printed line.
  records_.push_back({kind, text});
  if (echo_) std::fprintf(echo_, "kestrix: [%s] %s\n", label.c_str(), text.c_str());
}

void HeadlessNotices::statusBar(const std::string& text, double) {
  record(NoticeRecord::Kind::StatusBar, "status", text);
}
void HeadlessNotices::floatingOk(const std::string& text) {
  record(NoticeRecord::Kind::Ok, "ok", text);
}
void HeadlessNotices::floatingError(const std::string& text) {
  record(NoticeRecord::Kind::Error, "error", text);
}
void HeadlessNotices::showProgress(const std::string& text) {
  record(NoticeRecord::Kind::Progress, "progress", text);
}
void HeadlessNotices::showIndicator(const std::string& text) {
  record(NoticeRecord::Kind::Progress, "progress", text);
}
void HeadlessNotices::hideProgress() {
  record(NoticeRecord::Kind::HideProgress, "progress", "done");
}

void HeadlessNotices::alert(Alert alert) {
  // record takes and releases the mutex itself, so the alert is queued under a second lock;
  // another thread can see the record before the alert is pending.
  record(
      NoticeRecord::Kind::Alert, "alert",
      alert.title + ": " + alert.message + " [" + alert.leftTitle + "] [" + alert.rightTitle + "]");
  std::lock_guard lock(mutex_);
  alerts_.push_back(std::move(alert));
}

std::vector<NoticeRecord> HeadlessNotices::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<std::string> HeadlessNotices::texts(NoticeRecord::Kind kind) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& notice : records_)
    if (notice.kind == kind) out.push_back(notice.text);
  return out;
}

size_t HeadlessNotices::pendingAlerts() const {
  std::lock_guard lock(mutex_);
  return alerts_.size();
}

bool HeadlessNotices::answerAlert(bool right) {
  std::optional<Alert> alert;
  {
    std::lock_guard lock(mutex_);
    if (alerts_.empty()) return false;
    alert = std::move(alerts_.front());
    alerts_.pop_front();
  }
  auto& block = right ? alert->onRight : alert->onLeft;
  if (block) block();
  return true;
}

}  // namespace qx::linux_host
