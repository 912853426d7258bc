#pragma once
// The main queue: all screen work, the transfer facility's callbacks and ticks run here.
// Headless hosts and tests drive the core's own RunLoop; a GUI host drives it from its toolkit
// loop. No component may assume that it owns the loop of the main thread.

#include <chrono>
#include <cstdint>
#include <functional>

namespace qx {

using Task = std::function<void()>;
using TimerId = std::uint64_t;

class MainQueue {
 public:
  virtual ~MainQueue() = default;
  // Thread-safe. Tasks run in the order they were posted.
  virtual void post(Task task) = 0;
  // Thread-safe. Runs the task once, no earlier than the delay from now.
  virtual TimerId postDelayed(std::chrono::milliseconds delay, Task task) = 0;
  // Thread-safe. A timer that has not fired yet never fires; unknown ids are ignored.
  virtual void cancel(TimerId id) = 0;
  // True on the thread that runs the queue.
  virtual bool isCurrent() const = 0;
};

}  // namespace qx
