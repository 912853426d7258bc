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

// The copy is a second name for the package's bytes, not a second set of them: a finished
// package is never written again (a new download of it is renamed into place), so the installation
// reads what the copy named when it was made, whatever happens to the package meanwhile. Bytes are
// copied only where a link cannot be made (another file system).
bool makeInstallCopy(const fs::path& package, const fs::path& copy, std::error_code& error) {
  fs::remove(copy, error);
  fs::create_hard_link(package, copy, error);
  if (!error) return true;
  fs::copy_file(package, copy, fs::copy_options::overwrite_existing, error);
  return !error;
}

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
  qx::Status result;
  if (!makeInstallCopy(packagePath, copy, error)) {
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
