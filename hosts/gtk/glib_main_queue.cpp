#include "hosts/gtk/glib_main_queue.h"

#include <glib.h>

namespace qx::gtk_host {
namespace {

gboolean runOnce(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void freeTask(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

void GlibMainQueue::post(Task task) {
  // Attaching a source to the default context is thread-safe and wakes the loop.
  g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, new Task(std::move(task)), freeTask);
}

TimerId GlibMainQueue::postDelayed(std::chrono::milliseconds delay, Task task) {
  return g_timeout_add_full(G_PRIORITY_DEFAULT,
                            static_cast<guint>(std::max<long>(0, delay.count())), runOnce,
                            new Task(std::move(task)), freeTask);
}

void GlibMainQueue::cancel(TimerId id) {
  if (id == 0) return;
  if (GSource* source = g_main_context_find_source_by_id(nullptr, static_cast<guint>(id)))
    g_source_destroy(source);
}

}  // namespace qx::gtk_host
