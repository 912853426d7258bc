#pragma once
// The engine events a screen follows, delivered on the main queue while the screen listens:
// download progress, installations and removals, and registry reloads. Install and registry
// events come on background threads and are moved to the main queue here; a handler never runs
// after stop().
//
// Main thread for start, stop and every handler.

#include <functional>
#include <memory>
#include <string>

#include "apps/app_browser_delegate.h"
#include "apps/download_delegate.h"
#include "apps/install_delegate.h"

namespace qx::gtk_host {

struct EngineHandlers {
  using RecordHandler = std::function<void(const QXDownloadRecordPtr&)>;
  RecordHandler header, receiveData, complete, failed;
  RecordHandler installBegin, installComplete;
  std::function<void(const std::string& identifier)> unInstallComplete;
  std::function<void()> registryReloaded;
};

class EngineEvents {
 public:
  explicit EngineEvents(EngineHandlers handlers);
  ~EngineEvents() { stop(); }
  EngineEvents(const EngineEvents&) = delete;
  EngineEvents& operator=(const EngineEvents&) = delete;

 private:
  class Listener;
  void stop();
  std::shared_ptr<Listener> listener_;
};

}  // namespace qx::gtk_host
