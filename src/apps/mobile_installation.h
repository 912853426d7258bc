#pragma once
// The thin layer over the device's installation service (qx::platform().installer). Each call
// returns -1 (browse: an empty list) when no service is installed or it is unavailable.
// Install and uninstall are synchronous: they return when the service has finished.
//
// Threads: any thread; callers keep the calls off the main queue, as they may take long.

#include <string>
#include <vector>

#include "base/status.h"
#include "base/value.h"

class QXMobileInstallation {
 public:
  // The user applications as information maps.
  static std::vector<qx::Value> browse();
  // The service's result: 0 on success, negative on failure.
  static int install(const std::string& packagePath);
  // Installs a copy made in the temporary directory under "Install_" and the package's file
  // name, and removes the copy afterwards, whatever the result; the package stays where it is.
  // -1 without calling the service when the copy cannot be made.
  static int copyToInstall(const std::string& packagePath);
  // The same two, with the service's reason for a failure (the status's code is the result).
  static qx::Status installWithReason(const std::string& packagePath);
  static qx::Status copyToInstallWithReason(const std::string& packagePath);
  // Removes the copies that an installation cut short left in the temporary directory. Called
  // at start, before any installation runs.
  static void removeLeftoverCopies();
  // 0 on success, -1 when the service refused (nothing removable under the identifier).
  static int unInstall(const std::string& bundleIdentifier);
};
