/*
 * Turns each low-memory warning of GIO's default memory monitor, at any level, into one call of
 * the stored callback; the handler stays connected for exactly the object's lifetime.
 */
#include "hosts/gtk/memory_warnings.h"

namespace qx::gtk_host {

MemoryWarnings::MemoryWarnings(std::function<void()> warned)
    : warned_(std::move(warned)),
      monitor_(g_memory_monitor_dup_default()),
      handler_(g_signal_connect(monitor_, "low-memory-warning", G_CALLBACK(onWarning), this)) {}

MemoryWarnings::~MemoryWarnings() {
  g_signal_handler_disconnect(monitor_, handler_);
  g_object_unref(monitor_);
}

void MemoryWarnings::onWarning(GMemoryMonitor*, GMemoryMonitorWarningLevel, gpointer self) {
  static_cast<MemoryWarnings*>(self)->warned_();
}

}  // namespace qx::gtk_host
