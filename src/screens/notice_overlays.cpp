/*
 * Runs each overlay's timed phases on main-queue delays. Every phase change calls `changed` so the
 * host redraws. A timer's task moves the overlay on to its next phase. StatusBand keeps two timers
 * and the other overlays keep one each, and starting a timer replaces its earlier task.
 */
#include "screens/notice_overlays.h"

#include <chrono>

#include "platform/platform.h"

namespace qx {

void OverlayTimer::start(double seconds, Task task) {
  cancel();
  auto delay =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
  // The id is reset before the task runs, so a task that starts this same timer again keeps its
  // new id rather than having it wiped afterwards.
  id_ = platform().mainQueue->postDelayed(delay, [this, task = std::move(task)] {
    id_.reset();
    task();
  });
}

void OverlayTimer::cancel() {
  if (id_) platform().mainQueue->cancel(*id_);
  id_.reset();
}

void StatusBand::show(const std::string& text, double seconds) {
  text_ = text;
  enter(Phase::Widening);
  // Both timers count from the call. With 3 seconds, the text shows at 0.5 s and the fade starts
  // at 3 s. A hold under 0.5 s reaches hide while still widening, so the text never shows.
  step_.start(kWidenSeconds, [this] { enter(Phase::Showing); });
  hold_.start(seconds, [this] { hide(); });
}

void StatusBand::hide() {
  if (phase_ == Phase::Hidden || phase_ == Phase::FadingOut) return;
  hold_.cancel();
  enter(Phase::FadingOut);
  step_.start(kFadeSeconds, [this] {
    text_.clear();
    enter(Phase::Hidden);
  });
}

void StatusBand::enter(Phase phase) {
  phase_ = phase;
  if (changed) changed();
}

void FloatingNotice::show(const std::string& text, Icon icon, double seconds) {
  text_ = text;
  icon_ = icon;
  shown_ = true;
  hold_.start(seconds, [this] { hide(); });
  if (changed) changed();
}

void FloatingNotice::hide() {
  hold_.cancel();
  if (!shown_) return;
  shown_ = false;
  if (changed) changed();
}

void ProgressOverlay::showStatus(const std::string& text, double seconds) {
  text_ = text;
  spinner_ = false;
  timer_.start(seconds, [this] { dismiss(); });
  enter(Phase::Shown);
}

void ProgressOverlay::showIndicator(const std::string& text) {
  text_ = text;
  spinner_ = true;
  // Cancelling drops any pending dismiss or fade step, so an earlier showStatus cannot hide the
  // spinner.
  timer_.cancel();
  enter(Phase::Shown);
}

void ProgressOverlay::dismiss() {
  if (phase_ != Phase::Shown) return;
  enter(Phase::FadingOut);
  timer_.start(kFadeSeconds, [this] { enter(Phase::Hidden); });
}

void ProgressOverlay::enter(Phase phase) {
  phase_ = phase;
  if (changed) changed();
}

}  // namespace qx
