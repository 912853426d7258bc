#pragma once
// The settings screen: the reminder before downloading outside Wi-Fi ("NotWifiRemind"), the
// no-image mode ("NotImageOpen"), clearing the cache and checking for a new client.
//
// Threads: main queue. Clearing runs on the low-priority global queue; its notice "成功清除缓存"
// follows 3 seconds after the tap on the main queue's timer, whether or not the clearing is done.
#include <functional>
#include <string>

namespace qx {

class SettingsModel {
 public:
  static constexpr int kClearNoticeMs = 3000;

  // What only the host can do: reach its web views and the image interception, and empty the
  // image cache. Unset hooks do nothing.
  std::function<void(bool noImage)> noImageChanged;
  std::function<void()> clearImageCache;

  static bool wifiRemind();
  static bool noImage();
  void setWifiRemind(bool on);
  void setNoImage(bool on);
  // Empties the search history and the image cache.
  void clearCache();
  // The client upgrade check, with its busy indicator.
  void checkForNewClient();
};

// The about box's version line: "v%@ %@" with the client version and the build text.
std::string aboutVersionLine();

}  // namespace qx
