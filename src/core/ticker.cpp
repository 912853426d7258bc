/*
 * Drives registered TickObservers from one delayed main-queue task that reschedules itself after
 * each firing. Each schedule bumps generation_, and each firing first compares its captured
 * generation, so a firing left over from an earlier schedule or from a stop returns without doing
 * anything. fire() updates lastTick_ under the mutex, then posts handleTick() outside it, so a
 * handler may observe or unobserve without deadlock.
 */
#include "core/ticker.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "core/services.h"
#include "platform/platform.h"

namespace {
double now() { return qx::platform().clock->monotonicSeconds(); }
}  // namespace

namespace qx {

void TickObserver::observeTick() {
  lastTick_ = now();
  QXTicker::sharedInstance().observe(this);
}

TickObserver::~TickObserver() {
  // Skipped when no platform is installed, since leaving the ticker may need the platform's main
  // queue.
  if (qx::hasPlatform()) unobserveTick();
}

void TickObserver::unobserveTick() { QXTicker::sharedInstance().unobserve(this); }

}  // namespace qx

QXTicker& QXTicker::sharedInstance() {
  return *qx::services().shared<QXTicker>([] { return new QXTicker(); });
}

void QXTicker::observe(qx::TickObserver* receiver) {
  std::lock_guard lock(mutex_);
  if (std::find(receivers_.begin(), receivers_.end(), receiver) != receivers_.end()) return;
  receivers_.push_back(receiver);
  // A running timer is replaced by an immediate firing, so a new receiver is examined without
  // waiting out the current delay.
  if (running_) qx::platform().mainQueue->cancel(timer_);
  running_ = true;
  scheduleLocked(0);
}

void QXTicker::unobserve(const qx::TickObserver* receiver) {
  std::lock_guard lock(mutex_);
  std::erase(receivers_, receiver);
  if (receivers_.empty() && running_) {
    running_ = false;
    // Bumping the generation also stops a firing that was already taken off the main queue, which
    // cancel() may no longer remove.
    ++generation_;
    qx::platform().mainQueue->cancel(timer_);
  }
}

bool QXTicker::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

double QXTicker::nextFiring() const {
  std::lock_guard lock(mutex_);
  return running_ ? nextFiring_ : std::numeric_limits<double>::infinity();
}

bool QXTicker::contains(const qx::TickObserver* receiver) const {
  std::lock_guard lock(mutex_);
  return std::find(receivers_.begin(), receivers_.end(), receiver) != receivers_.end();
}

void QXTicker::scheduleLocked(double delaySeconds) {
  const std::uint64_t generation = ++generation_;
  nextFiring_ = now() + delaySeconds;
  // Rounded up: a firing a little early would find its receiver not yet due.
  const auto delay =
      std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(delaySeconds));
  timer_ = qx::platform().mainQueue->postDelayed(delay, [this, generation] { fire(generation); });
}

void QXTicker::fire(std::uint64_t generation) {
  constexpr double kPeriodSeconds = kPeriodMs / 1000.0;
  const double time = now();
  std::vector<std::pair<qx::TickObserver*, double>> due;
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;  // stopped or rescheduled since
    double next = std::numeric_limits<double>::infinity();
    for (qx::TickObserver* receiver : receivers_) {
      const double elapsed = time - receiver->lastTick_;
      if (elapsed >= receiver->interval_) {
        receiver->lastTick_ = time;
        due.emplace_back(receiver, elapsed);
      }
      // Example, with the 0.1 s period at time 10.0: a receiver with interval 0.5 that last ticked
      // at 9.6 is not due (0.4 s) and is next due at 10.1. One with interval 0.05 that last ticked
      // at 9.9 is due; it ticks at 10.0 and counts from 10.1 because of the period floor. The next
      // firing is therefore 0.1 s away.
      next = std::min(next,
                      receiver->lastTick_ + std::max<double>(receiver->interval_, kPeriodSeconds));
    }
    scheduleLocked(std::max(next - time, kPeriodSeconds));
  }
  for (auto [receiver, elapsed] : due) {
    qx::platform().mainQueue->post([this, receiver, elapsed] {
      // The receiver is looked up again when the tick runs, which drops ticks for receivers that
      // left after this firing.
      if (contains(receiver)) receiver->handleTick(elapsed);
    });
  }
}
