/*
 * Wraps one DispatchQueue per QXTaskQueue for background work, and forwards foreground work to the
 * platform's main queue, which is looked up again on every call.
 */
#include "core/task_queue.h"

#include <algorithm>
#include <chrono>

#include "core/services.h"
#include "platform/platform.h"

namespace {

constexpr const char* kSharedQueueName = "com.zanbo.taskQueue";
constexpr int kConcurrentWorkers = 4;

// Example: a name whose characters are all non-ASCII leaves nothing and falls back to the shared
// queue's name.
std::string asciiName(const std::string& name) {
  std::string ascii;
  std::copy_if(name.begin(), name.end(), std::back_inserter(ascii),
               [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii.empty() ? kSharedQueueName : ascii;
}

std::chrono::milliseconds delay(std::int64_t milliseconds) {
  // Negative delays become zero, so -5 runs as soon as possible.
  return std::chrono::milliseconds(std::max<std::int64_t>(0, milliseconds));
}

}  // namespace

QXTaskQueue::QXTaskQueue(const std::string& name, qx::QueueAttribute attribute)
    : backQueue_(std::make_unique<qx::DispatchQueue>(
          asciiName(name), attribute == qx::QueueAttribute::Serial ? 1 : kConcurrentWorkers)) {}

QXTaskQueue& QXTaskQueue::sharedInstance() {
  // The shared queue is made on first use inside the current Services and is destroyed with it.
  return *qx::services().shared<QXTaskQueue>([] { return new QXTaskQueue(kSharedQueueName); });
}

qx::MainQueue& QXTaskQueue::foreQueue() { return *qx::platform().mainQueue; }

void QXTaskQueue::foreground(qx::Task task) { foreQueue().post(std::move(task)); }

void QXTaskQueue::background(qx::Task task) { backQueue_->async(std::move(task)); }

void QXTaskQueue::foregroundWithDelay(std::int64_t milliseconds, qx::Task task) {
  foreQueue().postDelayed(delay(milliseconds), std::move(task));
}

void QXTaskQueue::backgroundWithDelay(std::int64_t milliseconds, qx::Task task) {
  backQueue_->asyncAfter(delay(milliseconds), std::move(task));
}
