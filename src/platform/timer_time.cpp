/*
 * Keeps the sum of all timer advances as one atomic tick count added to the steady clock, and a
 * locked set of waiters that each advance notifies so their waits can work out their due times
 * again.
 */
#include "platform/timer_time.h"

#include <atomic>
#include <mutex>
#include <set>

namespace qx {
namespace {

std::atomic<std::chrono::steady_clock::rep> g_advance{0};

struct Waiters {
  std::mutex mutex;
  std::set<TimerWaiter*> all;
};

// Leaked: queues may be destroyed after static destruction began.
Waiters& waiters() {
  static auto* instance = new Waiters;
  return *instance;
}

std::chrono::steady_clock::duration advanced() {
  return std::chrono::steady_clock::duration(g_advance.load());
}

}  // namespace

TimerTime timerNow() { return std::chrono::steady_clock::now() + advanced(); }

std::chrono::steady_clock::time_point realTimeOf(TimerTime time) {
  // The farthest time passes through unchanged, so a wait with no due time stays unbounded instead
  // of becoming a finite moment.
  if (time == TimerTime::max()) return time;
  // For example, with 5 s advanced, a timer 8 s ahead on this clock is due 3 s from now in real
  // time.
  return time - advanced();
}

void addTimerWaiter(TimerWaiter* waiter) {
  std::lock_guard lock(waiters().mutex);
  waiters().all.insert(waiter);
}

void removeTimerWaiter(TimerWaiter* waiter) {
  std::lock_guard lock(waiters().mutex);
  waiters().all.erase(waiter);
}

void advanceTimers(std::chrono::steady_clock::duration amount) {
  if (amount <= amount.zero()) return;
  g_advance += amount.count();
  std::lock_guard lock(waiters().mutex);
  // The lock stays held while waiters run, so removeTimerWaiter returns only after a running
  // notification has ended, and timersAdvanced must not add or remove waiters.
  for (TimerWaiter* waiter : waiters().all) waiter->timersAdvanced();
}

}  // namespace qx
