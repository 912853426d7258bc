#include "apps/mobile_installation.h"

#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "core/sandbox.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

qx::InstallationService* service() {
  if (!qx::hasPlatform()) return nullptr;
  qx::InstallationService* installer = qx::platform().installer.get();
  return installer && installer->available() ? installer : nullptr;
}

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
  auto* installer = service();
  return installer ? installer->install(packagePath) : -1;
}

int QXMobileInstallation::copyToInstall(const std::string& packagePath) {
  auto* installer = service();
  if (!installer) return -1;
  const fs::path copy = QXSandbox::touch(QXSandbox::tmpPath()) /
                        ("Install_" + fs::path(packagePath).filename().string());
  std::error_code error;
  if (!makeInstallCopy(packagePath, copy, error)) {
    qx::logLine("install: cannot copy " + packagePath + " to " + copy.string() + ": " +
                error.message());
    return -1;
  }
  int result = installer->install(copy.string());
  fs::remove(copy, error);
  return result;
}

int QXMobileInstallation::unInstall(const std::string& bundleIdentifier) {
  auto* installer = service();
  return installer ? installer->uninstall(bundleIdentifier) : -1;
}
