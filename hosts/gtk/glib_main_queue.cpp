#include "hosts/gtk/glib_main_queue.h"

#include <algorithm>

#include "core/run_loop.h"

namespace qx::gtk_host {
namespace {

// A posted task, and whether its queue still exists: the default main context outlives the
// queue (a test's platform), and a task left behind must not run into the objects it was for.
struct Posted {
  std::shared_ptr<const std::atomic<bool>> alive;
  Task task;
};

gboolean runOnce(gpointer data) {
  auto& posted = *static_cast<Posted*>(data);
  if (!posted.alive->load()) return G_SOURCE_REMOVE;
  posted.task();
  RunLoop::mainQueueTaskRan();
  return G_SOURCE_REMOVE;
}

void freePosted(gpointer data) { delete static_cast<Posted*>(data); }

}  // namespace

struct GlibMainQueue::Delayed {
  GlibMainQueue* queue;
  TimerId id;
  Task task;
};

GlibMainQueue::~GlibMainQueue() {
  *alive_ = false;
  std::lock_guard lock(mutex_);
  for (auto& [id, source] : delayed_) {
    g_source_destroy(source);
    g_source_unref(source);
  }
}

void GlibMainQueue::post(Task task) {
  // Attaching a source to the default context is thread-safe and wakes the loop.
  g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, new Posted{alive_, std::move(task)}, freePosted);
}

TimerId GlibMainQueue::postDelayed(std::chrono::milliseconds delay, Task task) {
  GSource* source = g_timeout_source_new(static_cast<guint>(std::max<long>(0, delay.count())));
  auto* delayed = new Delayed{this, 0, std::move(task)};
  g_source_set_callback(source, fire, delayed,
                        [](gpointer data) { delete static_cast<Delayed*>(data); });
  // Held while attaching, so the source cannot fire before it is on record.
  std::lock_guard lock(mutex_);
  delayed->id = g_source_attach(source, nullptr);
  delayed_[delayed->id] = source;
  return delayed->id;
}

gboolean GlibMainQueue::fire(gpointer data) {
  auto* delayed = static_cast<Delayed*>(data);
  GSource* source = nullptr;
  {
    std::lock_guard lock(delayed->queue->mutex_);
    auto found = delayed->queue->delayed_.find(delayed->id);
    if (found != delayed->queue->delayed_.end()) {
      source = found->second;
      delayed->queue->delayed_.erase(found);
    }
  }
  if (!source) return G_SOURCE_REMOVE;  // cancelled meanwhile
  g_source_unref(source);
  delayed->task();
  RunLoop::mainQueueTaskRan();
  return G_SOURCE_REMOVE;
}

void GlibMainQueue::cancel(TimerId id) {
  GSource* source = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto found = delayed_.find(id);
    if (found == delayed_.end()) return;
    source = found->second;
    delayed_.erase(found);
  }
  g_source_destroy(source);
  g_source_unref(source);
}

}  // namespace qx::gtk_host
