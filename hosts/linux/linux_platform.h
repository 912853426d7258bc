#pragma once
// Builds the Linux platform: the application root and its directories, the bundle, the portal
// address, the settings store, reachability, the device, headless notices and the virtual device
// (installer and launcher). The host installs
// the result with qx::installPlatform() before it uses any core service.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace qx::linux_host {

inline constexpr const char* kDefaultPortal = "http://127.0.0.1:18080";
inline constexpr ScreenSize kDefaultScreen{320, 568};

struct HostOptions {
  std::filesystem::path home;            // empty: KESTRIX_HOME, else the XDG default
  std::filesystem::path bundle;          // empty: KESTRIX_BUNDLE, else the bundle of this build
  std::string portal;                    // empty: KESTRIX_PORTAL, else kDefaultPortal
  std::filesystem::path deviceDir;       // empty: KESTRIX_DEVICE, else <home>/Device
  std::string launchCommand;             // empty: KESTRIX_LAUNCH_COMMAND, else none
  std::optional<ScreenSize> screen;      // empty: KESTRIX_SCREEN ("WxH"), else kDefaultScreen
  std::shared_ptr<MainQueue> mainQueue;  // empty: a new RunLoop
  std::shared_ptr<Clock> clock;          // empty: the system clock
  std::shared_ptr<Notices> notices;      // empty: headless notices on standard error
};

// $XDG_DATA_HOME/kestrix, else ~/.local/share/kestrix.
std::filesystem::path defaultHome();
// The application root an option names: the option, else KESTRIX_HOME, else defaultHome();
// absolute.
std::filesystem::path resolveHome(const std::filesystem::path& home);
// The bundle assembled by this build.
std::filesystem::path builtBundleDir();
// Resolves every option that is left empty, creates the root's directories, builds the services.
Platform makeLinuxPlatform(HostOptions options);

}  // namespace qx::linux_host
