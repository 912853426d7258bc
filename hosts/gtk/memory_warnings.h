#pragma once
// Memory warnings on the desktop come from GIO's memory monitor (low-memory-warning, raised by
// the system's pressure information); the phone raised them itself. Main thread only.

#include <gio/gio.h>

#include <functional>

namespace qx::gtk_host {

class MemoryWarnings {
 public:
  // Calls `warned` on the main context at every warning while this object lives.
  explicit MemoryWarnings(std::function<void()> warned);
  ~MemoryWarnings();
  MemoryWarnings(const MemoryWarnings&) = delete;
  MemoryWarnings& operator=(const MemoryWarnings&) = delete;

  GMemoryMonitor* monitor() const { return monitor_; }

 private:
  static void onWarning(GMemoryMonitor*, GMemoryMonitorWarningLevel, gpointer self);

  std::function<void()> warned_;
  GMemoryMonitor* monitor_;
  gulong handler_;
};

}  // namespace qx::gtk_host
