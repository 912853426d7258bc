/*
 * Runs a TimerQueue of main-queue tasks on the calling thread, either until quit() or until a
 * condition holds, and lets other threads wait on conditions without running a loop. A
 * process-wide registry holds each TimerQueue inside runUntil(), plus a wake counter and a
 * condition variable for threads inside waitOutsideLoop(). wakeWaitingLoops() wakes both kinds of
 * waiter, and a nonzero background-task count makes both re-check every 10 ms. After each task, a
 * loop calls taskDone() and then mainQueueTaskRan(), so outside waiters re-check only once the
 * queue has counted the task as finished.
 */
#include "core/run_loop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qx {
namespace {

// While a dispatch-queue task runs it may change a condition at any moment (say, before it
// blocks), so waits look again this often.
constexpr std::chrono::milliseconds kBusyCheckInterval{10};

// The loops inside runUntil() and the threads inside waitOutsideLoop(), for wakeWaitingLoops().
// Leaked: dispatch queues may wake loops while statics are destroyed.
struct WaitingLoops {
  std::mutex mutex;
  std::vector<TimerQueue*> queues;  // one entry per runUntil() in progress
  std::atomic<int> backgroundTasks{0};
  std::condition_variable outside;  // the threads inside waitOutsideLoop()
  std::atomic<int> outsideWaiters{0};
  std::uint64_t wakes = 0;  // guarded by mutex
};

WaitingLoops& waitingLoops() {
  static auto* instance = new WaitingLoops;
  return *instance;
}

}  // namespace

class RunLoop::WaitingLoop {
 public:
  // Registers this loop's queue for the length of one runUntil() call, so wakeWaitingLoops() can
  // cut its popDue() short. Nested runUntil() calls each add their own entry, and each destructor
  // removes one matching pointer.
  explicit WaitingLoop(RunLoop* loop) : queue_(&loop->tasks_) {
    std::lock_guard lock(waitingLoops().mutex);
    waitingLoops().queues.push_back(queue_);
  }
  ~WaitingLoop() {
    std::lock_guard lock(waitingLoops().mutex);
    auto& queues = waitingLoops().queues;
    queues.erase(std::find(queues.begin(), queues.end(), queue_));
  }
  WaitingLoop(const WaitingLoop&) = delete;
  WaitingLoop& operator=(const WaitingLoop&) = delete;

 private:
  TimerQueue* queue_;
};

void RunLoop::backgroundTaskStarted() {
  ++waitingLoops().backgroundTasks;
  wakeWaitingLoops();
}

void RunLoop::backgroundTaskEnded() {
  --waitingLoops().backgroundTasks;
  wakeWaitingLoops();
}

void RunLoop::wakeWaitingLoops() {
  auto& waiting = waitingLoops();
  std::lock_guard lock(waiting.mutex);
  for (TimerQueue* queue : waiting.queues) queue->wake();
  ++waiting.wakes;
  waiting.outside.notify_all();
}

void RunLoop::mainQueueTaskRan() {
  auto& waiting = waitingLoops();
  // Returns early without locking when nobody waits outside. A waiter raises outsideWaiters before
  // its first condition check, so a task that finishes before that raise is already visible to
  // that check.
  if (waiting.outsideWaiters.load() == 0) return;
  std::lock_guard lock(waiting.mutex);
  ++waiting.wakes;
  waiting.outside.notify_all();
}

bool RunLoop::waitOutsideLoop(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout) {
  auto& waiting = waitingLoops();
  ++waiting.outsideWaiters;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(waiting.mutex);
  bool held = false;
  for (;;) {
    // A wake between this check and the wait below shows as a changed count.
    const std::uint64_t seen = waiting.wakes;
    // The condition runs without the mutex, so it may call wakeWaitingLoops() or
    // mainQueueTaskRan() without deadlocking on this non-recursive mutex.
    lock.unlock();
    held = condition();
    lock.lock();
    const auto now = std::chrono::steady_clock::now();
    if (held || now >= deadline) break;
    auto until = deadline;
    // Example: with a 500 ms time-out and a dispatch-queue task running, each wait ends after at
    // most 10 ms, so the condition is polled about fifty times unless a wake comes first.
    if (waiting.backgroundTasks > 0) until = std::min(deadline, now + kBusyCheckInterval);
    waiting.outside.wait_until(lock, until, [&] { return waiting.wakes != seen; });
  }
  --waiting.outsideWaiters;
  return held;
}

void RunLoop::post(Task task) { tasks_.push(timerNow(), std::move(task)); }

TimerId RunLoop::postDelayed(std::chrono::milliseconds delay, Task task) {
  return tasks_.push(timerNow() + delay, std::move(task));
}

void RunLoop::cancel(TimerId id) { tasks_.cancel(id); }

bool RunLoop::isCurrent() const { return owner_.load() == std::this_thread::get_id(); }

// A quit() made before run() starts does not stop it, since quit_ is reset here. quit() also sets
// the queue's wake flag, which makes popDue() return nothing so the loop re-tests quit_.
void RunLoop::run() {
  owner_ = std::this_thread::get_id();
  quit_ = false;
  while (!quit_) {
    if (auto task = tasks_.popDue(std::chrono::steady_clock::time_point::max())) {
      (*task)();
      tasks_.taskDone();
      mainQueueTaskRan();
    }
  }
}

bool RunLoop::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  // Each runUntil() call claims the calling thread for isCurrent().
  owner_ = std::this_thread::get_id();
  const WaitingLoop waiting(this);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    auto until = deadline;
    if (waitingLoops().backgroundTasks > 0)
      until = std::min(deadline, std::chrono::steady_clock::now() + kBusyCheckInterval);
    // popDue() returns nothing at until, at the deadline, or when woken. Only passing the deadline
    // ends the call, with one last check of the condition; any other empty return loops back to
    // re-test it.
    if (auto task = tasks_.popDue(until)) {
      (*task)();
      tasks_.taskDone();
      mainQueueTaskRan();
    } else if (std::chrono::steady_clock::now() >= deadline)
      return condition();
  }
  return true;
}

void RunLoop::quit() {
  quit_ = true;
  tasks_.wake();
}

}  // namespace qx
