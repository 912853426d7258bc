/*
 * Builds the client's fixed directory layout from the platform's home directory on every call, so
 * a changed root shows at once; touch() is the only member that acts on the disk.
 */
#include "core/sandbox.h"

#include "platform/platform.h"

namespace fs = std::filesystem;

fs::path QXSandbox::appPath() { return qx::platform().homeDir / "Applications"; }
fs::path QXSandbox::docPath() { return qx::platform().homeDir / "Documents"; }
fs::path QXSandbox::libPath() { return qx::platform().homeDir / "Library"; }
fs::path QXSandbox::libPrefPath() { return libPath() / "Preference"; }
fs::path QXSandbox::libCachePath() { return libPath() / "Caches"; }
fs::path QXSandbox::tmpPath() { return libPath() / "tmp"; }

fs::path QXSandbox::touch(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) fs::create_directories(path, ec);
  return path;
}
