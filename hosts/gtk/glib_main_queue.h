#pragma once
// The core's main queue on the GLib main context of the desktop client: tasks run as default
// priority idle and timeout sources of the default context, so they interleave with the toolkit's
// events in the order they were posted.
//
// Threads: every operation may be called from any thread. mutex_ guards the delayed sources not
// fired yet (each held with a reference of ours), so a cancel never touches a source that GLib has
// already freed.

#include <glib.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/main_queue.h"

namespace qx::gtk_host {

class GlibMainQueue final : public MainQueue {
 public:
  // Made on the thread that runs the GLib main loop.
  GlibMainQueue() : owner_(std::this_thread::get_id()) {}
  ~GlibMainQueue() override;
  void post(Task task) override;
  TimerId postDelayed(std::chrono::milliseconds delay, Task task) override;
  void cancel(TimerId id) override;
  bool isCurrent() const override { return std::this_thread::get_id() == owner_; }

 private:
  struct Delayed;
  static gboolean fire(gpointer data);

  const std::thread::id owner_;
  // False once the queue is gone: its posted tasks still waiting in the context then do nothing.
  const std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::mutex mutex_;
  std::map<TimerId, GSource*> delayed_;
};

}  // namespace qx::gtk_host
