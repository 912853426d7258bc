/*
 * Reads and writes an application container's manifest as a property list, and builds the
 * container's home directory and the information map reported for it. A manifest counts as valid
 * only when it is a map with a non-empty "Bundle" string and a non-empty "Info" map. createHome
 * builds the home tree first and then syncs the directories whose entries it may have added.
 */
#include "hosts/linux/device/container.h"

#include "core/property_list.h"
#include "hosts/linux/device/durable_file.h"

namespace qx::linux_host {
namespace fs = std::filesystem;

fs::path manifestPath(const fs::path& container) { return container / "Container.plist"; }

fs::path homePath(const fs::path& container) { return container / "Home"; }

std::string bundleGeneration(const ContainerManifest& manifest) {
  // Takes the first component of the relative bundle path, so "Bundle-<id>/<Name>.app" gives
  // "Bundle-<id>".
  return fs::path(manifest.bundle).begin()->string();
}

std::optional<ContainerManifest> readManifest(const fs::path& container) {
  const std::optional<Value> root = readPropertyList(manifestPath(container));
  if (!root || !root->isMap()) return std::nullopt;
  ContainerManifest manifest{(*root)["Bundle"].asString(), (*root)["Info"].map()};
  // A manifest lacking either key reads as an empty value and is refused, so the container is then
  // treated as holding no application.
  if (manifest.bundle.empty() || manifest.info.empty()) return std::nullopt;
  return manifest;
}

Status writeManifest(const fs::path& container, const ContainerManifest& manifest) {
  const Value root = Map{{"Bundle", manifest.bundle}, {"Info", manifest.info}};
  return writePropertyList(manifestPath(container), root);
}

Status createHome(const fs::path& container) {
  const fs::path home = homePath(container);
  for (const char* dir : {"Documents", "Library/Preferences", "Library/Caches", "tmp"}) {
    std::error_code ec;
    fs::create_directories(home / dir, ec);
    if (ec) return Status::error("cannot create " + (home / dir).string() + ": " + ec.message());
  }
  // Syncs each directory the loop may have added entries to: Library gains Preferences and Caches,
  // Home gains Documents, Library and tmp, and the container gains Home.
  for (const fs::path& dir : {home / "Library", home, container})
    if (Status s = syncDirectory(dir); !s) return s;
  return Status::ok();
}

Map applicationInfo(Map info, const fs::path& bundle, const fs::path& container,
                    const fs::path& home) {
  info.set("Path", bundle.string());
  info.set("Container", container.string());
  // HOME and CFFIXED_USER_HOME both name the container's home, and TMPDIR names its tmp directory.
  info.set("EnvironmentVariables", Map{{"HOME", home.string()},
                                       {"TMPDIR", (home / "tmp").string()},
                                       {"CFFIXED_USER_HOME", home.string()}});
  info.set("ApplicationType", "User");
  return info;
}

}  // namespace qx::linux_host
