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
  void cancel(TimerId id) { tasks_.cancel(id); }
  // True when called from one of this queue's workers.
  bool isCurrent() const;
  const std::string& name() const { return name_; }

 private:
  void work();

  std::string name_;
  TimerQueue tasks_;
  std::vector<std::thread> workers_;
};

enum class QueuePriority { High, Default, Low, Background };

// The process-wide global queue of a priority; never destroyed.
DispatchQueue& globalQueue(QueuePriority priority);

}  // namespace qx
