#pragma once
// The launch flags and the client's UUID in the settings store. Thread-safe.
//
// initializeSetting() settles the launch flags for the whole run. It must run once per process,
// after the host has installed the platform and before the host starts the main loop or queues
// any work: every host's start-up calls it right after installPlatform() (hosts/cli/main.cpp),
// so nothing can read the flags before they are settled. No static initialiser is needed (or
// wanted: it would run before the platform that locates the store exists).

#include <string>

void initializeSetting();

class QXUserSettingDefault {
 public:
  static bool isFirstLaunch();                     // "firstLaunch"
  static bool isFirstLaunchAfterVersionChanged();  // "firstLaunchAfterInstall"
  // The stored "UUID_SELF"; made, stored and returned when absent or empty.
  static std::string getUUID();
};
