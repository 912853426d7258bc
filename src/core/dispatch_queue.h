#pragma once
// Background queues: serial ones (one worker) and the global queues of four priorities
// (several workers each). Tasks queued with a delay run no earlier than the delay.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/timer_queue.h"
#include "platform/main_queue.h"

namespace qx {

class DispatchQueue {
 public:
  // workers == 1 makes a serial queue: tasks run one at a time, in queue order.
  explicit DispatchQueue(std::string name, int workers = 1);
  ~DispatchQueue();  // runs what is already due, then joins the workers
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  void async(Task task);
  TimerId asyncAfter(std::chrono::milliseconds delay, Task task);
  void cancel(TimerId id) { tasks_->cancel(id); }
  // Waits until no task runs and none is due, or the deadline passes; returns whether idle.
  bool waitIdle(std::chrono::steady_clock::time_point deadline) {
    return tasks_->waitIdle(deadline);
  }
  // True when called from one of this queue's workers.
  bool isCurrent() const;
  const std::string& name() const { return name_; }

 private:
  void work();

  std::string name_;
  // Shared with waitForIdleQueues(), which may still wait on it after this queue has gone.
  std::shared_ptr<TimerQueue> tasks_ = std::make_shared<TimerQueue>();
  std::vector<std::thread> workers_;
};

enum class QueuePriority { High, Default, Low, Background };

// The global queue of a priority, one set per Services.
DispatchQueue& globalQueue(QueuePriority priority);

// Waits until every live queue is idle at once (work on one queue may post to another), or the
// time-out passes; returns whether they were. Called before the client's services go, so no
// worker still runs while they are destroyed. Must not be called from a queue's worker.
bool waitForIdleQueues(std::chrono::milliseconds timeout);

}  // namespace qx
