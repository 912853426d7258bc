#include "core/dispatch_queue.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "core/run_loop.h"
#include "core/services.h"

namespace qx {
namespace {

// Every live queue, for waitForIdleQueues(). Leaked: queues may outlive static destruction.
// A waiter copies the task lists and waits without the lock, so that tasks may create and destroy
// queues meanwhile.
struct QueueRegistry {
  std::mutex mutex;
  std::map<const DispatchQueue*, std::shared_ptr<TimerQueue>> queues;
};

QueueRegistry& registry() {
  static auto* instance = new QueueRegistry;
  return *instance;
}

}  // namespace

DispatchQueue::DispatchQueue(std::string name, int workers) : name_(std::move(name)) {
  for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { work(); });
  std::lock_guard lock(registry().mutex);
  registry().queues.emplace(this, tasks_);
}

DispatchQueue::~DispatchQueue() {
  {
    std::lock_guard lock(registry().mutex);
    registry().queues.erase(this);
  }
  tasks_->close();
  for (auto& worker : workers_) worker.join();
}

void DispatchQueue::async(Task task) { tasks_->push(timerNow(), std::move(task)); }

TimerId DispatchQueue::asyncAfter(std::chrono::milliseconds delay, Task task) {
  return tasks_->push(timerNow() + delay, std::move(task));
}

bool DispatchQueue::isCurrent() const {
  auto self = std::this_thread::get_id();
  return std::any_of(workers_.begin(), workers_.end(),
                     [self](const std::thread& worker) { return worker.get_id() == self; });
}

void DispatchQueue::work() {
  while (auto task = tasks_->popDue(std::chrono::steady_clock::time_point::max())) {
    // What the task changes may be what a waiting main loop waits for.
    RunLoop::backgroundTaskStarted();
    (*task)();
    tasks_->taskDone();
    RunLoop::backgroundTaskEnded();
  }
}

bool waitForIdleQueues(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    bool wasBusy = false;
    std::vector<std::shared_ptr<TimerQueue>> queues;
    {
      std::lock_guard lock(registry().mutex);
      for (const auto& entry : registry().queues) queues.push_back(entry.second);
    }
    for (const auto& queue : queues) {
      bool alreadyIdle = queue->waitIdle(std::chrono::steady_clock::now());
      if (!alreadyIdle && !queue->waitIdle(deadline)) return false;
      wasBusy = wasBusy || !alreadyIdle;
    }
    if (!wasBusy) return true;  // a whole pass found every queue idle
  }
}

namespace {
struct GlobalQueues {
  DispatchQueue queues[4] = {DispatchQueue("global.high", 2), DispatchQueue("global.default", 2),
                             DispatchQueue("global.low", 2), DispatchQueue("global.background", 1)};
};
}  // namespace

DispatchQueue& globalQueue(QueuePriority priority) {
  return services()
      .shared<GlobalQueues>([] { return new GlobalQueues(); })
      ->queues[static_cast<int>(priority)];
}

}  // namespace qx
