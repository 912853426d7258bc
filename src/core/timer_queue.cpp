/*
 * Keeps pending tasks in a map ordered by (due, id), with a reverse index from id to due for
 * cancel(), all under one mutex and one condition variable that every state change notifies.
 * popDue() hands out the earliest due task and counts it as in flight until taskDone(), which is
 * what waitIdle() watches.
 */
#include "core/timer_queue.h"

namespace qx {

TimerId TimerQueue::push(TimerTime due, Task task) {
  std::lock_guard lock(mutex_);
  TimerId id = nextId_++;
  tasks_.emplace(std::make_pair(due, id), std::move(task));
  dueById_.emplace(id, due);
  // Notifies so that a waiter sleeping until a later task's due time recomputes its wake time.
  changed_.notify_all();
  return id;
}

void TimerQueue::cancel(TimerId id) {
  std::lock_guard lock(mutex_);
  auto it = dueById_.find(id);
  // An unknown id, or one whose task was already popped, is ignored.
  if (it == dueById_.end()) return;
  tasks_.erase(std::make_pair(it->second, id));
  dueById_.erase(it);
}

std::optional<Task> TimerQueue::popDue(SteadyTime deadline) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A wake() is consumed by a single popDue() call and takes precedence over due tasks.
    if (woken_) {
      woken_ = false;
      return std::nullopt;
    }
    if (anyDue()) {
      auto node = tasks_.extract(tasks_.begin());
      dueById_.erase(node.key().second);
      ++inFlight_;
      return std::move(node.mapped());
    }
    // Due tasks are still handed out after close(); a closed queue returns nothing only once none
    // is due.
    if (closed_ || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    auto wakeAt = deadline;
    // The wait ends at the earlier of the deadline and the first task's due time converted to real
    // time.
    if (!tasks_.empty()) wakeAt = std::min(wakeAt, realTimeOf(tasks_.begin()->first.first));
    changed_.wait_until(lock, wakeAt);
  }
}

void TimerQueue::taskDone() {
  std::lock_guard lock(mutex_);
  --inFlight_;
  changed_.notify_all();
}

bool TimerQueue::waitIdle(SteadyTime deadline) {
  std::unique_lock lock(mutex_);
  auto idle = [&] { return inFlight_ == 0 && !anyDue(); };
  while (!idle()) {
    // On timeout the state is tested once more, so an idle state reached right at the deadline
    // still counts.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return idle();
  }
  return true;
}

void TimerQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

void TimerQueue::wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  changed_.notify_all();
}

// Wakes every waiter so that popDue() and waitIdle() test their state again against the current
// timer time.
void TimerQueue::timersAdvanced() {
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

bool TimerQueue::anyDue() const {
  return !tasks_.empty() && tasks_.begin()->first.first <= timerNow();
}

bool TimerQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace qx
