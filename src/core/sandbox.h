#pragma once
// The client's directories under the application root that the host chose. Thread-safe; the
// platform must be installed first.

#include <filesystem>

class QXSandbox {
 public:
  static std::filesystem::path appPath();  // <root>/Applications
  static std::filesystem::path docPath();  // <root>/Documents
  static std::filesystem::path libPath();  // <root>/Library
  static std::filesystem::path
  libPrefPath();  // <root>/Library/Preference (singular, not the settings store's)
  static std::filesystem::path libCachePath();  // <root>/Library/Caches
  static std::filesystem::path tmpPath();       // <root>/Library/tmp, not the system's
  // Creates the directory and its parents when nothing exists at the path; a failure is ignored.
  static std::filesystem::path touch(const std::filesystem::path& path);
};
