#pragma once
// Reachability as the portal sees it, and carrier names. Thread-safe.

#include <optional>
#include <string>

class QXUtilNet {
 public:
  // 0 not reachable, 1 through the mobile network, 2 through Wi-Fi.
  static int networkStatus();
  // "unknown", "3g" or "wifi" for the current status.
  static std::string networkStatusToString();
  static bool IsEnableWIFI();  // the local Wi-Fi route is reachable
  static bool IsEnable3G();    // the internet route is reachable at all
  static bool hasNetwork();    // the internet route is reachable
  // The carrier of a Chinese IMSI; "Unknown" for anything else.
  static std::string getCarrier(const std::optional<std::string>& imsi);
};
