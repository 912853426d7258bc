#pragma once
// The time of queues and timers: the real steady clock plus every advance of a ManualClock, so a
// test that moves its clock brings delayed work due instead of waiting for it. With the system
// clock it is the steady clock itself. Thread-safe.

#include <chrono>

namespace qx {

using TimerTime = std::chrono::steady_clock::time_point;

TimerTime timerNow();
// The real moment at which timerNow() reaches `time`, given the advances so far.
std::chrono::steady_clock::time_point realTimeOf(TimerTime time);

// Told when timers are moved ahead, so that a wait for a due time can look again.
class TimerWaiter {
 public:
  virtual void timersAdvanced() = 0;

 protected:
  ~TimerWaiter() = default;
};
void addTimerWaiter(TimerWaiter* waiter);
void removeTimerWaiter(TimerWaiter* waiter);

// Moves every timer ahead; negative amounts are ignored (timers never go back).
void advanceTimers(std::chrono::steady_clock::duration amount);

}  // namespace qx
