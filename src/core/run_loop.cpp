#include "core/run_loop.h"

namespace qx {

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
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // Wake at least every 10 ms so that conditions changed by other threads are seen.
    auto slice =
        std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
    if (auto task = tasks_.popDue(slice)) {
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
