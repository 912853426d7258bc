#pragma once
// Notices without a screen: each is printed to standard error as one line and recorded, so tests
// and the command-line client can read them; alerts wait until someone answers them. Thread-safe
// (one mutex guards the records); answers run the alert's block on the answering thread, which
// should be the main queue's.

#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/notices.h"

namespace qx::linux_host {

struct NoticeRecord {
  enum class Kind { StatusBar, Ok, Error, Alert, Progress, HideProgress };
  Kind kind;
  std::string text;
};

class HeadlessNotices final : public Notices {
 public:
  // Lines go to the stream; nullptr keeps quiet.
  explicit HeadlessNotices(std::FILE* echo = stderr) : echo_(echo) {}

  void statusBar(const std::string& text, double seconds) override;
  void floatingOk(const std::string& text) override;
  void floatingError(const std::string& text) override;
  void alert(Alert alert) override;
  void showProgress(const std::string& text) override;
  void showIndicator(const std::string& text) override;  // recorded as a progress text
  void hideProgress() override;

  std::vector<NoticeRecord> records() const;
  // The texts of the recorded notices of one kind, oldest first.
  std::vector<std::string> texts(NoticeRecord::Kind kind) const;
  size_t pendingAlerts() const;
  // Taps a button of the oldest unanswered alert; false when none waits.
  bool answerAlert(bool right);

 private:
  void record(NoticeRecord::Kind kind, const std::string& label, const std::string& text);

  std::FILE* echo_;
  mutable std::mutex mutex_;
  std::vector<NoticeRecord> records_;  // guarded by mutex_
  std::deque<Alert> alerts_;           // guarded by mutex_
};

}  // namespace qx::linux_host
