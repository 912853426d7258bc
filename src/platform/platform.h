#pragma once
// The services of the host platform, installed once by the host before the core starts.
// The core reaches them only through platform().

#include <filesystem>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/crash_reporter.h"
#include "platform/device.h"
#include "platform/images.h"
#include "platform/installation_service.h"
#include "platform/main_queue.h"
#include "platform/notices.h"
#include "platform/reachability.h"
#include "platform/settings_store.h"

namespace qx {

// Where the portal lives: a deployment setting, one base address per host.
struct PortalHosts {
  std::string base;       // e.g. "http://127.0.0.1:18080"
  std::string forum;      // forum pages ("/Index.htm")
  std::string secondary;  // forum redirect page ("/tclient/gobbs.html")
};

struct Platform {
  std::filesystem::path homeDir;    // the application root: Documents/, Library/, tmp/
  std::filesystem::path bundleDir;  // the client's resources, Info.plist among them
  PortalHosts portal;
  std::shared_ptr<MainQueue> mainQueue;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<SettingsStore> settings;
  std::shared_ptr<Reachability> reachability;
  std::shared_ptr<Device> device;
  std::shared_ptr<Notices> notices;
  std::shared_ptr<InstallationService> installer;
  std::shared_ptr<AppLauncher> launcher;
  std::shared_ptr<ImageDecoder> images;
  std::shared_ptr<CrashReporter> crashReporter;  // none: crashes leave no report
};

// Installed by the host at start-up (and by each test), before any core service is used.
void installPlatform(Platform platform);
// The installed platform; aborts with a message when none was installed.
Platform& platform();
bool hasPlatform();

}  // namespace qx
