/*
 * Assembles the Linux Platform from HostOptions, environment variables and defaults. Each path or
 * string option comes from the option first, then its KESTRIX_ variable, then a built-in default,
 * and the home directories are created before the services are built. A change to the network
 * override setting prompts a reachability recheck, and one VirtualDevice serves as both installer
 * and launcher.
 */
#include "hosts/linux/linux_platform.h"

#include <cstdio>
#include <cstdlib>

#include "core/property_list.h"
#include "core/run_loop.h"
#include "core/setting_keys.h"
#include "hosts/linux/crash_capture.h"
#include "hosts/linux/header_image_decoder.h"
#include "hosts/linux/headless_notices.h"
#include "hosts/linux/linux_device.h"
#include "hosts/linux/linux_reachability.h"
#include "hosts/linux/plist_settings_store.h"
#include "hosts/linux/virtual_device.h"

namespace qx::linux_host {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

template <class T>
T firstSet(T given, const std::string& fromEnv, T fallback) {
  if (!given.empty()) return given;
  if (!fromEnv.empty()) return T(fromEnv);
  return fallback;
}

ScreenSize screenFrom(const std::optional<ScreenSize>& given) {
  if (given) return *given;
  double width = 0, height = 0;
  // Both numbers must parse and be positive: "375x667" gives 375 by 667, while "375" or "0x667"
  // falls back to kDefaultScreen.
  if (std::sscanf(env("KESTRIX_SCREEN").c_str(), "%lfx%lf", &width, &height) == 2 && width > 0 &&
      height > 0)
    return {width, height};
  return kDefaultScreen;
}

void createDirectories(const fs::path& home) {
  std::error_code ec;
  // Errors are ignored, and each directory is tried regardless of the others.
  for (const char* dir :
       {"Documents", "Library/Preferences", "Library/Caches", "Library/Private Documents", "tmp"})
    fs::create_directories(home / dir, ec);
}

// The platform keeps per-user defaults in a file named after the client's identifier.
fs::path settingsFile(const fs::path& home, const fs::path& bundle) {
  auto info = readPropertyList(bundle / "Info.plist").value_or(Value());
  // Without a readable Info.plist or identifier, the file is
  // Library/Preferences/com.kestrix.client.plist.
  std::string identifier = info["CFBundleIdentifier"].asString("com.kestrix.client");
  return home / "Library/Preferences" / (identifier + ".plist");
}

}  // namespace

fs::path defaultHome() {
  std::string xdg = env("XDG_DATA_HOME");
  if (!xdg.empty()) return fs::path(xdg) / "kestrix";
  return fs::path(env("HOME")) / ".local/share/kestrix";
}

fs::path resolveHome(const fs::path& home) {
  return fs::absolute(firstSet(home, env("KESTRIX_HOME"), defaultHome()));
}

fs::path builtBundleDir() { return KESTRIX_BUNDLE_DIR; }

Platform makeLinuxPlatform(HostOptions options) {
  Platform p;
  p.homeDir = resolveHome(options.home);
  p.bundleDir = firstSet(options.bundle, env("KESTRIX_BUNDLE"), builtBundleDir());
  std::string base = firstSet(options.portal, env("KESTRIX_PORTAL"), std::string(kDefaultPortal));
  while (base.ends_with('/')) base.pop_back();
  p.portal = {base, base, base};
  createDirectories(p.homeDir);
  p.mainQueue = options.mainQueue ? options.mainQueue : std::make_shared<RunLoop>();
  p.clock = options.clock ? options.clock : std::make_shared<SystemClock>();
  auto settings = std::make_shared<PlistSettingsStore>(
      settingsFile(p.homeDir, p.bundleDir), std::vector<std::string>{settings::kUuidSelf});
  auto reachability = std::make_shared<LinuxReachability>(settings);
  // The observer holds only a weak pointer, so the store does not keep reachability alive, and it
  // does nothing once reachability is gone.
  settings->setChangeObserver([watched = std::weak_ptr(reachability)](std::string_view key) {
    if (key != kNetworkOverrideSetting) return;
    if (auto reachability = watched.lock()) reachability->statusMayHaveChanged();
  });
  p.settings = settings;
  p.reachability = reachability;
  p.device = std::make_shared<LinuxDevice>(screenFrom(options.screen));
  p.notices = options.notices ? options.notices : std::make_shared<HeadlessNotices>();
  auto device = std::make_shared<VirtualDevice>(
      firstSet(options.deviceDir, env("KESTRIX_DEVICE"), p.homeDir / "Device"),
      VirtualDeviceOptions{
          .selfBundleDir = p.bundleDir,
          .selfHomeDir = p.homeDir,
          .launchCommand =
              firstSet(options.launchCommand, env("KESTRIX_LAUNCH_COMMAND"), std::string())});
  p.installer = device;
  p.launcher = device;
  p.images = std::make_shared<HeaderImageDecoder>();
  p.crashReporter = std::make_shared<SignalCrashReporter>();
  return p;
}

}  // namespace qx::linux_host
