#pragma once
// The ticker: one timer on the main queue that drives the client's periodic work. A receiver is
// served at a firing when at least its own interval has passed since its last tick, by the
// platform clock's monotonic time; its handleTick() is then queued on the main queue with the
// elapsed seconds. Firings come no more often than every 0.1 s, and no sooner than the next
// receiver is due, so receivers with long intervals do not wake an idle client ten times a
// second. A new receiver brings a firing at once; when the last one leaves, the timer stops.
//
// Receivers are not owned: one must call unobserveTick() on the main queue before it goes away
// (its destructor does so too, as a safety net). A tick queued for a receiver that has left by
// then is dropped. Registration is thread-safe
// (mutex_ guards the receivers and the timer's state); firings and ticks run on the main queue.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/main_queue.h"

class QXTicker;

namespace qx {

class TickObserver {
 public:
  // Leaves the ticker, so that no tick queued for it can reach it afterwards.
  virtual ~TickObserver();
  // Records now as the last tick and joins the ticker; a second call only records now.
  void observeTick();
  void unobserveTick();
  void setTickerInterval(double seconds) { interval_ = seconds; }
  double getTickerInterval() const { return interval_; }
  // Main queue.
  virtual void handleTick(double /*elapsedSeconds*/) {}

 private:
  friend class ::QXTicker;
  std::atomic<double> interval_{0};
  std::atomic<double> lastTick_{0};
};

}  // namespace qx

class QXTicker {
 public:
  static constexpr int kPeriodMs = 100;

  // Created on first use; one per Services (core/services.h).
  static QXTicker& sharedInstance();

  void observe(qx::TickObserver* receiver);
  void unobserve(const qx::TickObserver* receiver);
  bool isRunning() const;
  // The monotonic time of the next firing; infinity when stopped.
  double nextFiring() const;

 private:
  void scheduleLocked(double delaySeconds);
  void fire(std::uint64_t generation);
  bool contains(const qx::TickObserver* receiver) const;

  mutable std::mutex mutex_;
  std::vector<qx::TickObserver*> receivers_;  // guarded by mutex_, in registration order
  qx::TimerId timer_ = 0;                     // guarded by mutex_
  std::uint64_t generation_ = 0;              // guarded by mutex_: bumped at each start and stop
  bool running_ = false;                      // guarded by mutex_
  double nextFiring_ = 0;                     // guarded by mutex_
};
