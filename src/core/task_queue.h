#pragma once
// Moves work onto the main queue (foreground) or onto the queue's own background queue. The
// shared instance's serial queue is "com.zanbo.taskQueue"; the engines own a second one. All
// operations are thread-safe. Delays are real time: the main queue and the dispatch queue both
// order delayed work by due time, then by submission.

#include <cstdint>
#include <memory>
#include <string>

#include "core/dispatch_queue.h"

namespace qx {
enum class QueueAttribute { Serial, Concurrent };
}

class QXTaskQueue {
 public:
  // An empty name gives "com.zanbo.taskQueue"; non-ASCII characters of the name are dropped.
  explicit QXTaskQueue(const std::string& name = {},
                       qx::QueueAttribute attribute = qx::QueueAttribute::Serial);

  // Created on first use; lives as long as the client's services.
  static QXTaskQueue& sharedInstance();

  void foreground(qx::Task task);
  void background(qx::Task task);
  void foregroundWithDelay(std::int64_t milliseconds, qx::Task task);
  void backgroundWithDelay(std::int64_t milliseconds, qx::Task task);

  qx::MainQueue& foreQueue();
  qx::DispatchQueue& backQueue() { return *backQueue_; }

 private:
  std::unique_ptr<qx::DispatchQueue> backQueue_;
};
