#pragma once
// One installed application's container on the virtual device:
//   <container>/Container.plist          the manifest (bundle location and Info.plist), the
//                                        commit point of every installation
//   <container>/Bundle-<id>/<Name>.app   the bundle; a new one is moved in before the manifest
//                                        names it, the old one goes after
//   <container>/Home/                    Documents, Library (Preferences, Caches), tmp and the
//                                        package's iTunesArtwork; kept across upgrades

#include <filesystem>
#include <optional>
#include <string>

#include "base/status.h"
#include "base/value.h"

namespace qx::linux_host {

struct ContainerManifest {
  std::string bundle;  // the .app directory, relative to the container ("Bundle-<id>/<Name>.app")
  Map info;            // the bundle's Info.plist
};

std::filesystem::path manifestPath(const std::filesystem::path& container);
std::filesystem::path homePath(const std::filesystem::path& container);
// The directory that holds the bundle ("Bundle-<id>"), relative to the container.
std::string bundleGeneration(const ContainerManifest& manifest);

// Nullopt when the manifest is missing or damaged (the container is then not an application).
std::optional<ContainerManifest> readManifest(const std::filesystem::path& container);
// Atomic: the container then holds the old or the new manifest, synced.
Status writeManifest(const std::filesystem::path& container, const ContainerManifest& manifest);
// Creates the home directories (synced) that an application finds in a fresh container.
Status createHome(const std::filesystem::path& container);

// The information map that browsing reports: the Info.plist keys plus "Path", "Container",
// "EnvironmentVariables" ("HOME", "TMPDIR", "CFFIXED_USER_HOME") and "ApplicationType" "User".
Map applicationInfo(Map info, const std::filesystem::path& bundle,
                    const std::filesystem::path& container, const std::filesystem::path& home);

}  // namespace qx::linux_host
