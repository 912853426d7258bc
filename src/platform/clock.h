#pragma once
// The time source. Rules of 300 seconds, 20 minutes, 24 hours or 30 days read it, so tests move
// it instead of waiting. Delays of queues and timers follow it too (platform/timer_time.h): they
// run on the real steady clock, and advancing a ManualClock moves them ahead as well.

#include <atomic>
#include <chrono>

#include "platform/timer_time.h"

namespace qx {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970, as the stored dates are.
  virtual double wallSeconds() const = 0;
  // Seconds on a clock that never goes back, for intervals.
  virtual double monotonicSeconds() const = 0;
};

class SystemClock final : public Clock {
 public:
  double wallSeconds() const override;
  double monotonicSeconds() const override;
};

// A clock that tests set and advance by hand. Thread-safe.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double wallSeconds = 1.7e9) : wall_(wallSeconds) {}
  double wallSeconds() const override { return wall_.load(); }
  double monotonicSeconds() const override { return monotonic_.load(); }
  void advance(double seconds) {
    wall_ = wall_.load() + seconds;
    monotonic_ = monotonic_.load() + seconds;
    advanceTimers(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds)));
  }
  void setWallSeconds(double seconds) { wall_ = seconds; }

 private:
  std::atomic<double> wall_;
  std::atomic<double> monotonic_{1000.0};
};

}  // namespace qx
