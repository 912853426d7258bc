#pragma once
// The core's own main-queue loop, for headless hosts and tests. The thread that calls run() or
// runUntil() is the main thread while it runs.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/timer_queue.h"
#include "platform/main_queue.h"

namespace qx {

class RunLoop final : public MainQueue {
 public:
  void post(Task task) override;
  TimerId postDelayed(std::chrono::milliseconds delay, Task task) override;
  void cancel(TimerId id) override;
  bool isCurrent() const override;

  // Runs tasks until quit().
  void run();
  // Runs tasks until the condition holds (checked after each task) or the time-out passes;
  // returns whether the condition held. For tests and for commands waiting on a result.
  bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
  // Thread-safe: makes the running run() return after the current task.
  void quit();

 private:
  TimerQueue tasks_;
  std::atomic<std::thread::id> owner_{};
  std::atomic<bool> quit_{false};
};

}  // namespace qx
