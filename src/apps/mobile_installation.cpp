#include "apps/mobile_installation.h"

#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "core/fail_point.h"
#include "core/sandbox.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

const std::string kCopyPrefix = "Install_";

qx::InstallationService* service() {
  if (!qx::hasPlatform()) return nullptr;
  qx::InstallationService* installer = qx::platform().installer.get();
  return installer && installer->available() ? installer : nullptr;
}

qx::Status noService() { return qx::Status::error("no installation service is available", -1); }

}  // namespace

std::vector<qx::Value> QXMobileInstallation::browse() {
  auto* installer = service();
  return installer ? installer->browse() : std::vector<qx::Value>{};
}

int QXMobileInstallation::install(const std::string& packagePath) {
  return installWithReason(packagePath).code();
}

int QXMobileInstallation::copyToInstall(const std::string& packagePath) {
  return copyToInstallWithReason(packagePath).code();
}

qx::Status QXMobileInstallation::installWithReason(const std::string& packagePath) {
  auto* installer = service();
  return installer ? installer->installWithReason(packagePath) : noService();
}

qx::Status QXMobileInstallation::copyToInstallWithReason(const std::string& packagePath) {
  auto* installer = service();
  if (!installer) return noService();
  const fs::path copy = QXSandbox::touch(QXSandbox::tmpPath()) /
                        (kCopyPrefix + fs::path(packagePath).filename().string());
  std::error_code error;
  fs::copy_file(packagePath, copy, fs::copy_options::overwrite_existing, error);
  qx::Status result;
  if (error) {
    result = qx::Status::error(
        "cannot copy " + packagePath + " to " + copy.string() + ": " + error.message(), -1);
    qx::logLine("install: " + result.message());
  } else {
    qx::failPoint("install-copied");
    result = installer->installWithReason(copy.string());
  }
  fs::remove(copy, error);
  return result;
}

void QXMobileInstallation::removeLeftoverCopies() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(QXSandbox::tmpPath(), error)) {
    if (!entry.path().filename().string().starts_with(kCopyPrefix)) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

int QXMobileInstallation::unInstall(const std::string& bundleIdentifier) {
  auto* installer = service();
  return installer ? installer->uninstall(bundleIdentifier) : -1;
}
