#pragma once
// Tasks ordered by due time, then by submission order. The building block of the run loop and
// of the dispatch queues. Due times are timer times (platform/timer_time.h); the deadlines of the
// waits are real steady-clock times. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/main_queue.h"
#include "platform/timer_time.h"

namespace qx {

class TimerQueue final : private TimerWaiter {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;

  TimerQueue() { addTimerWaiter(this); }
  ~TimerQueue() { removeTimerWaiter(this); }
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  TimerId push(TimerTime due, Task task);
  void cancel(TimerId id);
  // Waits until a task is due (returns it), the deadline passes or close() (both return nothing).
  std::optional<Task> popDue(SteadyTime deadline);
  // Marks a task returned by popDue() as done; pair every successful pop with one call.
  void taskDone();
  // Waits until no task is running and none is due, or the deadline passes; returns whether idle.
  // Tasks due later do not count.
  bool waitIdle(SteadyTime deadline);
  // Wakes every waiter; later pops return nothing once no task is left.
  void close();
  void wake();
  bool closed() const;

 private:
  void timersAdvanced() override;
  bool anyDue() const;  // the lock is held

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Keyed by (due, id): ids grow, so equal due times keep submission order.
  std::map<std::pair<TimerTime, TimerId>, Task> tasks_;
  std::map<TimerId, TimerTime> dueById_;
  TimerId nextId_ = 1;
  int inFlight_ = 0;  // popped and not yet done
  bool closed_ = false;
  bool woken_ = false;
};

}  // namespace qx
