#pragma once
// Reachability from the host's network interfaces: an up wired or wireless LAN counts as Wi-Fi,
// an up cellular modem (wwan) as the mobile network, nothing up as no network. An override wins:
// the environment variable KESTRIX_NETWORK, else the setting "NetworkOverride", each one of
// "none", "mobile" or "wifi". Thread-safe; the interfaces are read at each call.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/reachability.h"
#include "platform/settings_store.h"

namespace qx::linux_host {

inline constexpr const char* kNetworkOverrideSetting = "NetworkOverride";

class LinuxReachability final : public Reachability {
 public:
  explicit LinuxReachability(std::shared_ptr<SettingsStore> settings)
      : settings_(std::move(settings)) {}
  NetworkStatus internetStatus() const override;
  bool wifiReachable() const override { return internetStatus() == NetworkStatus::ViaWiFi; }

 private:
  std::optional<NetworkStatus> overridden() const;
  std::shared_ptr<SettingsStore> settings_;
};

// "none", "mobile", "wifi" -> the status; anything else -> nullopt.
std::optional<NetworkStatus> parseNetworkName(std::string_view name);
// What the interfaces under the directory (normally /sys/class/net) say.
NetworkStatus interfaceStatus(const std::filesystem::path& netClassDir);

}  // namespace qx::linux_host
