#pragma once

#include <functional>

namespace qx {

enum class NetworkStatus { NotReachable = 0, ViaMobile = 1, ViaWiFi = 2 };

// Reachability of the internet route and of the local Wi-Fi route. Thread-safe.
class Reachability {
 public:
  virtual ~Reachability() = default;
  virtual NetworkStatus internetStatus() const = 0;
  virtual bool wifiReachable() const = 0;
  // Runs the handler, on a thread of the platform's, whenever the status may have changed; it
  // replaces the previous one, and an empty one stops. Returns once a handler already running
  // has ended.
  virtual void setChangeHandler(std::function<void()> handler) = 0;
};

}  // namespace qx
