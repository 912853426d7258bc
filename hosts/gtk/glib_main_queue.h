#pragma once
// The core's main queue on the GLib main context of the desktop client: tasks run as default
// priority idle and timeout sources of the default context, so they interleave with the toolkit's
// events in the order they were posted.

#include <thread>

#include "platform/main_queue.h"

namespace qx::gtk_host {

class GlibMainQueue final : public MainQueue {
 public:
  // Made on the thread that runs the GLib main loop.
  GlibMainQueue() : owner_(std::this_thread::get_id()) {}
  void post(Task task) override;
  TimerId postDelayed(std::chrono::milliseconds delay, Task task) override;
  void cancel(TimerId id) override;
  bool isCurrent() const override { return std::this_thread::get_id() == owner_; }

 private:
  const std::thread::id owner_;
};

}  // namespace qx::gtk_host
