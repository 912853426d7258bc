#pragma once
// Reachability from the host's network interfaces: an up wired or wireless LAN counts as Wi-Fi,
// an up cellular modem (wwan) as the mobile network, nothing up as no network. An override wins:
// the environment variable KESTRIX_NETWORK, else the setting "NetworkOverride", each one of
// "none", "mobile" or "wifi". Thread-safe; the interfaces are read at each call.
//
// Changes are heard from the kernel's routing messages (links and addresses coming and going) on
// a thread of its own, started with the first change handler, and from statusMayHaveChanged(),
// which the platform calls when the override setting is written.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "hosts/linux/route_watch.h"
#include "platform/reachability.h"
#include "platform/settings_store.h"

namespace qx::linux_host {

inline constexpr const char* kNetworkOverrideSetting = "NetworkOverride";

class LinuxReachability final : public Reachability {
 public:
  explicit LinuxReachability(std::shared_ptr<SettingsStore> settings)
      : settings_(std::move(settings)) {}
  ~LinuxReachability() override;
  NetworkStatus internetStatus() const override;
  bool wifiReachable() const override { return internetStatus() == NetworkStatus::ViaWiFi; }
  void setChangeHandler(std::function<void()> handler) override;
  // Runs the change handler, if any, on the calling thread.
  void statusMayHaveChanged();

 private:
  std::optional<NetworkStatus> overridden() const;

  std::shared_ptr<SettingsStore> settings_;
  std::mutex handlerMutex_;            // held while the handler runs
  std::function<void()> handler_;      // guarded by handlerMutex_
  std::unique_ptr<RouteWatch> watch_;  // guarded by handlerMutex_; made with the first handler
};

// "none", "mobile", "wifi" -> the status; anything else -> nullopt.
std::optional<NetworkStatus> parseNetworkName(std::string_view name);
// What the interfaces under the directory (normally /sys/class/net) say.
NetworkStatus interfaceStatus(const std::filesystem::path& netClassDir);

}  // namespace qx::linux_host
