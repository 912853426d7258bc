#pragma once

namespace qx {

enum class NetworkStatus { NotReachable = 0, ViaMobile = 1, ViaWiFi = 2 };

// Reachability of the internet route and of the local Wi-Fi route. Thread-safe.
class Reachability {
 public:
  virtual ~Reachability() = default;
  virtual NetworkStatus internetStatus() const = 0;
  virtual bool wifiReachable() const = 0;
};

}  // namespace qx
