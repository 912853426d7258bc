#pragma once
// The virtual device: installs application packages (.ipa) into containers under a device
// directory, lists them, removes them and opens them by URL scheme, in place of a phone's
// installation service and launcher. Its state lives on disk, so installed applications survive
// restarts; the client itself is always listed, from its own bundle, unless a package replaced it.
//
// Layout: <dir>/Applications/<bundle id>/ (see device/container.h), <dir>/Staging/ (work in
// progress, swept at start), <dir>/Launches.log (one JSON line per opened application),
// <dir>/device.lock (serialises changes between processes).
//
// Installation is atomic: the package is unpacked and synced in a staging directory, then moved
// in with renames, and the container's manifest is the commit point. A process killed at any
// moment leaves the old application or the new one, whole; the next start sweeps what is left.
//
// Threads: every operation may be called from any thread. One lock per device (and a file lock
// between processes) serialises installs' commits and removals; unpacking runs outside it, so
// installations of different packages unpack in parallel; browsing takes the lock shared and
// sees each application either before or after a change, never during one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "hosts/linux/device/container.h"
#include "hosts/linux/device/install_code.h"
#include "hosts/linux/device/ipa_unpacker.h"
#include "hosts/linux/device/staging_area.h"
#include "platform/installation_service.h"

namespace qx::linux_host {

// The durable steps of an installation, in order (a replacement also moves the bundle in).
enum class InstallStep { Unpacked, BundleMoved, Committed };

struct VirtualDeviceOptions {
  std::filesystem::path selfBundleDir;  // the client's bundle (Info.plist); empty: not listed
  std::filesystem::path selfHomeDir;    // the client's home directory
  std::string launchCommand;            // run by /bin/sh on each open; empty: none
  UnpackLimits limits;
  // Called on the installing thread after each durable step; lets a supervisor follow (or a
  // test interrupt) an installation.
  std::function<void(InstallStep)> onInstallStep;
};

struct Launch {
  double time = 0;  // seconds since 1970
  std::string url;
  std::string bundleIdentifier;
};

class VirtualDevice final : public InstallationService, public AppLauncher {
 public:
  // Creates the directory when needed and sweeps what killed processes left behind.
  explicit VirtualDevice(std::filesystem::path directory, VirtualDeviceOptions options = {});

  bool available() const override { return available_; }
  std::vector<Value> browse() override;
  // 0, or an InstallCode; synchronous. A package of an installed identifier replaces its bundle
  // and keeps its home directory.
  int install(const std::string& packagePath) override;
  Status installWithReason(const std::string& packagePath) override;
  // 0, or -1 when nothing removable is installed under the identifier (the client itself is not).
  int uninstall(const std::string& bundleIdentifier) override;
  // Opens the application that declares the scheme of "scheme://...": records the launch and
  // runs the launch command (whose failure makes the open fail, unrecorded).
  bool openURL(const std::string& url) override;
  bool canOpenURL(const std::string& url) const override;

  // The recorded launches, oldest first.
  std::vector<Launch> launches() const;
  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::filesystem::path applications() const { return directory_ / "Applications"; }
  std::filesystem::path lockFile() const { return directory_ / "device.lock"; }
  std::vector<Value> browseLocked() const;
  std::optional<Value> findByScheme(const std::string& url) const;
  int commit(const std::filesystem::path& stage, const std::string& generation,
             const UnpackedPackage& package);
  int replaceBundle(const std::filesystem::path& container, const ContainerManifest& old,
                    const ContainerManifest& manifest, const std::filesystem::path& stage);
  int createContainer(const std::filesystem::path& container, const ContainerManifest& manifest,
                      const std::filesystem::path& stage);
  void sweepBundles() const;
  void step(InstallStep s) const;
  void recordLaunch(const std::string& url, const std::string& identifier) const;

  const std::filesystem::path directory_;
  const VirtualDeviceOptions options_;
  const StagingArea staging_;
  std::optional<Map> selfInfo_;  // the client's browse entry, from its bundle
  bool available_ = false;
  mutable std::shared_mutex mutex_;  // exclusive: commits and removals; shared: reads
};

}  // namespace qx::linux_host
