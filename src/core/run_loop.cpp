#include "core/run_loop.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace qx {
namespace {

// The loops inside runUntil(), for wakeWaitingLoops(). Leaked: dispatch queues may wake loops
// while statics are destroyed.
struct WaitingLoops {
  std::mutex mutex;
  std::vector<TimerQueue*> queues;  // one entry per runUntil() in progress
  std::atomic<int> backgroundTasks{0};
};

WaitingLoops& waitingLoops() {
  static auto* instance = new WaitingLoops;
  return *instance;
}

}  // namespace

class RunLoop::WaitingLoop {
 public:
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
  std::lock_guard lock(waitingLoops().mutex);
  for (TimerQueue* queue : waitingLoops().queues) queue->wake();
}

void RunLoop::post(Task task) { tasks_.push(timerNow(), std::move(task)); }

TimerId RunLoop::postDelayed(std::chrono::milliseconds delay, Task task) {
  return tasks_.push(timerNow() + delay, std::move(task));
}

void RunLoop::cancel(TimerId id) { tasks_.cancel(id); }

bool RunLoop::isCurrent() const { return owner_.load() == std::this_thread::get_id(); }

void RunLoop::run() {
  owner_ = std::this_thread::get_id();
  quit_ = false;
  while (!quit_) {
    if (auto task = tasks_.popDue(std::chrono::steady_clock::time_point::max())) {
      (*task)();
      tasks_.taskDone();
    }
  }
}

bool RunLoop::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  owner_ = std::this_thread::get_id();
  const WaitingLoop waiting(this);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    auto until = deadline;
    if (waitingLoops().backgroundTasks > 0)
      until = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
    if (auto task = tasks_.popDue(until)) {
      (*task)();
      tasks_.taskDone();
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
