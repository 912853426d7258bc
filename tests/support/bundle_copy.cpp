/*
 * Makes a writable copy of the built bundle in a test's directory and rewrites its Info.plist with
 * the requested changes, throwing if the rewrite cannot be saved.
 */
#include "support/bundle_copy.h"

#include <stdexcept>

#include "core/property_list.h"
#include "hosts/linux/linux_platform.h"

namespace qx::test {

std::filesystem::path copyBundle(const std::filesystem::path& dir, const Map& infoChanges) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  fs::copy(linux_host::builtBundleDir(), dir,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // A missing or unreadable Info.plist becomes an empty dictionary, so the changes alone make up
  // the written file.
  Value info = readPropertyList(dir / "Info.plist").value_or(Value(Map{}));
  for (const auto& [key, value] : infoChanges) {
    if (value.isNull())
      info.mutableMap().erase(key);
    else
      info.mutableMap().set(key, value);
  }
  if (!writePropertyList(dir / "Info.plist", info))
    throw std::runtime_error("cannot write the bundle's Info.plist");
  return dir;
}

}  // namespace qx::test
