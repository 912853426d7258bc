#pragma once
// What the web browser screen shows besides its page: the estimated load progress and the
// bookmark toggle.
//
// The estimate: a started load shows the bar at 0.1; each 0.1-second tick adds 0.002 until 0.9,
// where it holds until the load ends; a finished load sets 1.0 and the next tick hides the bar; a
// failed or stopped load hides it at 0.
//
// Threads: main queue.

#include <string>

namespace qx {

class ProgressEstimate {
 public:
  static constexpr double kTickSeconds = 0.1;
  static constexpr double kStart = 0.1;
  static constexpr double kHold = 0.9;
  static constexpr double kStep = 0.002;

  void started();
  void tick();
  void finished();
  // A failed or stopped load.
  void ended();

  double progress() const { return progress_; }
  bool visible() const { return visible_; }

 private:
  double progress_ = 0;
  bool visible_ = false;
  bool running_ = false;
};

// The bookmark button was pressed on a page showing `url` with `title` (empty when it has none);
// `selected` is the button's new state. Selected adds the page to the favourites, deselected
// removes it; a progress notice tells which, and every press is recorded.
void toggleBookmark(const std::string& url, const std::string& title, bool selected);

}  // namespace qx
