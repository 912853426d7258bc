#pragma once
// User-facing notices and alerts. Called on the main queue. A headless host prints them and lets
// tests read and answer them.

#include <functional>
#include <string>

namespace qx {

struct Alert {
  std::string title;
  std::string message;
  std::string leftTitle;  // the cancel position
  std::string rightTitle;
  std::function<void()> onLeft;
  std::function<void()> onRight;
};

class Notices {
 public:
  virtual ~Notices() = default;
  virtual void statusBar(const std::string& text, double seconds) = 0;
  virtual void floatingOk(const std::string& text) = 0;
  virtual void floatingError(const std::string& text) = 0;
  virtual void alert(Alert alert) = 0;
  // A short result in the progress overlay, dismissed a second later; a later text replaces it
  // and takes its full second again.
  virtual void showProgress(const std::string& text) = 0;
  // Waiting: the overlay with a spinner and the text, until hideProgress or a later showProgress.
  virtual void showIndicator(const std::string& text) = 0;
  virtual void hideProgress() = 0;
};

}  // namespace qx
