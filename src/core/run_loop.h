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
  // Runs tasks until the condition holds or the time-out passes; returns whether the condition
  // held. For tests and for commands waiting on a result. The condition is checked after each
  // task of this loop and when a dispatch-queue task starts or ends; while one runs (it may
  // change the condition at any moment, say before it blocks), every 10 ms too. With nothing
  // running elsewhere the wait is idle: it sleeps until the next task is due.
  bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
  // Thread-safe: makes the running run() return after the current task.
  void quit();

  // Thread-safe; a dispatch queue calls these around each task. Both wake the loops inside
  // runUntil().
  static void backgroundTaskStarted();
  static void backgroundTaskEnded();
  // Thread-safe: has every loop inside runUntil() and every thread inside waitOutsideLoop() check
  // its condition again, for threads other than the queues' that change what a condition reads.
  static void wakeWaitingLoops();
  // Blocks a thread that runs no loop (a command waiting while the main thread runs the main
  // queue) until the condition holds or the time-out passes; returns whether it held. The
  // condition is checked when a loop would check its own: after each main-queue task, when a
  // dispatch-queue task starts or ends, at wakeWaitingLoops(), and while a dispatch-queue task
  // runs, every 10 ms. Otherwise the thread sleeps.
  static bool waitOutsideLoop(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout);
  // Main queues call this after each task they run (a RunLoop does so itself).
  static void mainQueueTaskRan();

 private:
  class WaitingLoop;  // registers a runUntil() in progress

  TimerQueue tasks_;
  std::atomic<std::thread::id> owner_{};
  std::atomic<bool> quit_{false};
};

}  // namespace qx
