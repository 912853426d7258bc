#pragma once
// The timed states of the overlays that tell the user about results, apart from their drawing:
// the status-bar band, the floating notice and the progress overlay. Their delays are main-queue
// timers, so they follow the platform clock and tests move them by advancing it. A host draws
// each phase when `changed` tells it and never calls back.
//
// Threads: main queue. Each overlay cancels its timers when it goes away.
#include <functional>
#include <optional>
#include <string>

#include "platform/main_queue.h"

namespace qx {

// One waiting task on the main queue; starting again replaces it.
class OverlayTimer {
 public:
  OverlayTimer() = default;
  OverlayTimer(const OverlayTimer&) = delete;
  OverlayTimer& operator=(const OverlayTimer&) = delete;
  ~OverlayTimer() { cancel(); }
  void start(double seconds, Task task);
  void cancel();

 private:
  std::optional<TimerId> id_;
};

// The black band over the top edge: it widens for half a second with no text, shows the text,
// and from the given seconds after the call fades out for half a second. A new message starts
// over.
class StatusBand {
 public:
  enum class Phase { Hidden, Widening, Showing, FadingOut };
  static constexpr double kWidenSeconds = 0.5;
  static constexpr double kFadeSeconds = 0.5;

  std::function<void()> changed;

  void show(const std::string& text, double seconds);
  void hide();
  Phase phase() const { return phase_; }
  // Empty while the band widens.
  std::string text() const { return phase_ == Phase::Widening ? "" : text_; }

 private:
  void enter(Phase phase);

  Phase phase_ = Phase::Hidden;
  std::string text_;
  OverlayTimer step_;  // the end of the widening or of the fade
  OverlayTimer hold_;  // the end of the message's time
};

// The band that rises from the bottom edge with an icon, and goes down again after its seconds.
// A new notice replaces the one shown and takes its full time.
class FloatingNotice {
 public:
  enum class Icon { Ok, Error };
  static constexpr double kShowSeconds = 2;

  std::function<void()> changed;

  void show(const std::string& text, Icon icon, double seconds = kShowSeconds);
  void hide();
  bool shown() const { return shown_; }
  const std::string& text() const { return text_; }
  Icon icon() const { return icon_; }

 private:
  bool shown_ = false;
  std::string text_;
  Icon icon_ = Icon::Ok;
  OverlayTimer hold_;
};

// The box in the middle of the screen: a short result low on the screen for a second, or a text
// with a spinner in the centre until dismissed; a dismissed box fades for 0.15 s. Touches pass
// through to the screen.
class ProgressOverlay {
 public:
  enum class Phase { Hidden, Shown, FadingOut };
  static constexpr double kStatusSeconds = 1;
  static constexpr double kFadeSeconds = 0.15;
  // Where the box's centre sits, as a fraction of the visible height.
  static constexpr double kStatusHeight = 0.83;
  static constexpr double kIndicatorHeight = 0.5;

  std::function<void()> changed;

  // A new text replaces the one shown and restarts the time.
  void showStatus(const std::string& text, double seconds = kStatusSeconds);
  // No time: it stays until dismiss or a later showStatus.
  void showIndicator(const std::string& text);
  void dismiss();

  Phase phase() const { return phase_; }
  // Fully shown (not fading).
  bool isVisible() const { return phase_ == Phase::Shown; }
  const std::string& text() const { return text_; }
  bool spinner() const { return spinner_; }
  double heightFraction() const { return spinner_ ? kIndicatorHeight : kStatusHeight; }

 private:
  void enter(Phase phase);

  Phase phase_ = Phase::Hidden;
  std::string text_;
  bool spinner_ = false;
  OverlayTimer timer_;
};

}  // namespace qx
