#pragma once
// The device's installation service and application launcher (on a phone, a private system
// service; here a virtual device). Every operation is synchronous and thread-safe.

#include <string>
#include <vector>

#include "base/status.h"
#include "base/value.h"

namespace qx {

class InstallationService {
 public:
  virtual ~InstallationService() = default;
  virtual bool available() const = 0;
  // The user applications, each an information map ("CFBundleIdentifier", "Path",
  // "EnvironmentVariables", "CFBundleURLTypes", ...).
  virtual std::vector<Value> browse() = 0;
  // 0 on success, a negative code on failure.
  virtual int install(const std::string& packagePath) = 0;
  // The same result as a status whose code is install()'s and whose message says what was wrong
  // with the package, for the user.
  virtual Status installWithReason(const std::string& packagePath) {
    const int code = install(packagePath);
    if (code == 0) return Status::ok();
    return Status::error("the installation service refused the package", code);
  }
  // 0 on success, -1 when nothing is installed under the identifier.
  virtual int uninstall(const std::string& bundleIdentifier) = 0;
};

class AppLauncher {
 public:
  virtual ~AppLauncher() = default;
  // Opens the application that declares the URL's scheme; false when none does.
  virtual bool openURL(const std::string& url) = 0;
  virtual bool canOpenURL(const std::string& url) const = 0;
};

}  // namespace qx
