#pragma once
// The client's own information dictionary (Info.plist of the bundle), read once per process on
// first use. Thread-safe. A missing entry is an absent string.

#include <optional>
#include <string>

#include "platform/device.h"

class QXMainBundle {
 public:
  static std::optional<std::string> getIdentifier();  // "CFBundleIdentifier"
  static bool isSelfApp(const std::string& identifier);
  static std::optional<std::string> getVersion();  // "CFBundleShortVersionString"
  // The short version s and the build b: the one that exists when the other is missing, s when
  // both are equal, otherwise "s rv:b".
  static std::optional<std::string> getVersionFullName();
  static std::optional<std::string> getDisplayName();  // "CFBundleDisplayName"
  static qx::ScreenSize getScreenSize();
  static double getStateBarHeight() { return 20.0; }
};
