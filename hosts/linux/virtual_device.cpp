/*
 * Emulates an application device inside a directory. Each installed application lives in a
 * container under applications(), named after its bundle identifier; the container holds a
 * manifest naming the current Bundle-<hex> generation, the bundle itself, and a home directory. An
 * install unpacks the package into staging without locks, then commits under the in-process mutex
 * and a file lock: either a new generation is renamed into the existing container and the manifest
 * rewritten, or a whole container is built in staging and renamed in. Browsing and URL lookup read
 * manifests under a shared lock, openURL runs the configured launch command, and each launch is
 * appended as a JSON line to Launches.log.
 */
#include "hosts/linux/virtual_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "base/log.h"
#include "base/value_json.h"
#include "core/atomic_file.h"
#include "core/property_list.h"
#include "hosts/linux/device/durable_file.h"
#include "hosts/linux/device/launch_command.h"

namespace qx::linux_host {
namespace fs = std::filesystem;
namespace {

constexpr const char* kArtwork = "iTunesArtwork";

std::optional<Map> readSelfInfo(const VirtualDeviceOptions& options) {
  // Without a bundle directory, or when its Info.plist lacks a valid identifier, the running
  // program's own bundle is not listed among the applications.
  if (options.selfBundleDir.empty()) return std::nullopt;
  const auto info = readPropertyList(options.selfBundleDir / "Info.plist");
  if (!info || !isValidBundleIdentifier((*info)["CFBundleIdentifier"].asString()))
    return std::nullopt;
  return applicationInfo(info->map(), options.selfBundleDir, options.selfHomeDir,
                         options.selfHomeDir);
}

std::string identifierOf(const Map& info) {
  const Value* id = info.find("CFBundleIdentifier");
  return id ? id->asString() : std::string();
}

// The package's artwork, unpacked beside its bundle, goes to the home directory; a package
// without one takes the previous one away.
void moveArtwork(const fs::path& generationDir, const fs::path& home) {
  // rename puts the new artwork over the old in one step. When the package brought no artwork the
  // rename fails, and the old artwork is removed.
  if (::rename((generationDir / kArtwork).c_str(), (home / kArtwork).c_str()) != 0) {
    std::error_code ignored;
    fs::remove(home / kArtwork, ignored);
  }
}

std::string lowercase(std::string s) {
  // The lambda takes unsigned char because tolower is undefined for negative char values.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool declaresScheme(const Value& app, const std::string& scheme) {
  for (const Value& type : app["CFBundleURLTypes"].array())
    for (const Value& declared : type["CFBundleURLSchemes"].array())
      if (lowercase(declared.asString()) == scheme) return true;
  return false;
}

}  // namespace

VirtualDevice::VirtualDevice(fs::path directory, VirtualDeviceOptions options)
    : directory_(std::move(directory)),
      options_(std::move(options)),
      staging_(directory_ / "Staging"),
      selfInfo_(readSelfInfo(options_)) {
  std::error_code apps, stage;
  fs::create_directories(applications(), apps);
  fs::create_directories(directory_ / "Staging", stage);
  FileLock lock(lockFile());
  // The device is usable only when both directories exist and the lock file is held; otherwise
  // install and uninstall refuse at once.
  available_ = !apps && !stage && lock.held();
  if (!available_) return;
  // Sweeping runs with the file lock held, and commit takes the same lock, so no commit runs
  // during the sweep.
  staging_.sweep();
  sweepBundles();
}

void VirtualDevice::sweepBundles() const {
  std::error_code ec;
  for (const auto& container : fs::directory_iterator(applications(), ec)) {
    const auto manifest = readManifest(container.path());
    if (!manifest) continue;
    const std::string current = bundleGeneration(*manifest);
    std::error_code inner;
    for (const auto& entry : fs::directory_iterator(container.path(), inner)) {
      const std::string name = entry.path().filename().string();
      // Any Bundle-* directory other than the one the manifest names is a leftover, and so is any
      // temporary manifest file. Containers without a readable manifest are skipped.
      const bool staleBundle = name.starts_with("Bundle-") && name != current;
      const bool staleManifest = name.starts_with(".Container.plist.tmp-");
      std::error_code ignored;
      if (staleBundle || staleManifest) fs::remove_all(entry.path(), ignored);
    }
  }
}

std::vector<Value> VirtualDevice::browse() {
  std::shared_lock lock(mutex_);
  return browseLocked();
}

std::vector<Value> VirtualDevice::browseLocked() const {
  std::vector<fs::path> containers;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(applications(), ec))
    containers.push_back(entry.path());
  // Sorted so that the listing does not depend on directory iteration order.
  std::sort(containers.begin(), containers.end());

  std::vector<Value> apps;
  apps.reserve(containers.size() + 1);
  bool selfReplaced = false;
  for (const fs::path& container : containers) {
    auto manifest = readManifest(container);
    if (!manifest) continue;
    // An installed application carrying the running program's identifier takes the place of the
    // self entry, which otherwise goes first.
    selfReplaced =
        selfReplaced || (selfInfo_ && identifierOf(manifest->info) == identifierOf(*selfInfo_));
    apps.push_back(applicationInfo(std::move(manifest->info), container / manifest->bundle,
                                   container, homePath(container)));
  }
  if (selfInfo_ && !selfReplaced) apps.insert(apps.begin(), *selfInfo_);
  return apps;
}

int VirtualDevice::install(const std::string& packagePath) {
  return installWithReason(packagePath).code();
}

Status VirtualDevice::installWithReason(const std::string& packagePath) {
  const auto deviceError = [](const std::string& what) {
    return Status::error("the device directory could not be written: " + what, kInstallDeviceError);
  };
  if (!available_) return deviceError("the device is unavailable");
  Result<StagingDir> created = staging_.create();
  if (!created) return deviceError(created.status().message());
  const StagingDir stage = std::move(*created);
  // The generation name is random, so the new bundle does not take the name of the current
  // generation in an existing container.
  const std::string generation = "Bundle-" + randomHex(8);
  std::error_code ec;
  fs::create_directory(stage.path() / generation, ec);
  if (ec) return deviceError(ec.message());
  Result<UnpackedPackage> package =
      unpackIpa(packagePath, stage.path() / generation, options_.limits);
  if (!package) {
    logLine("device: " + packagePath + " refused: " + package.status().message());
    // A refused package returns unpackIpa's own status, not a device error.
    return package.status();
  }
  step(InstallStep::Unpacked);
  const int committed = commit(stage.path(), generation, *package);
  if (committed != kInstallOk) return deviceError("the application could not be moved in");
  return Status::ok();
}

int VirtualDevice::commit(const fs::path& stage, const std::string& generation,
                          const UnpackedPackage& package) {
  const ContainerManifest manifest{generation + "/" + package.appName, package.info};
  // Only the commit is serialised: within the process by mutex_, and across processes by the lock
  // file.
  std::unique_lock lock(mutex_);
  FileLock fileLock(lockFile());
  if (!fileLock.held()) return kInstallDeviceError;
  const fs::path container = applications() / identifierOf(package.info);
  // An existing manifest means the application is already installed: its bundle is replaced and
  // its home directory kept.
  if (const auto old = readManifest(container))
    return replaceBundle(container, *old, manifest, stage);
  // A directory without a manifest is no application: the remains of something else.
  if (fs::exists(container) && !staging_.discard(container)) return kInstallDeviceError;
  return createContainer(container, manifest, stage);
}

int VirtualDevice::replaceBundle(const fs::path& container, const ContainerManifest& old,
                                 const ContainerManifest& manifest, const fs::path& stage) {
  const std::string generation = bundleGeneration(manifest);
  // The new generation is renamed in, and the container synced, before the manifest points to it.
  // After a crash at this point the old manifest still stands, and sweepBundles later removes the
  // stray generation.
  if (::rename((stage / generation).c_str(), (container / generation).c_str()) != 0 ||
      !syncDirectory(container))
    return kInstallDeviceError;
  step(InstallStep::BundleMoved);
  // When the manifest cannot be written, the old one still names the old generation, so removing
  // the new one restores the previous state.
  if (!writeManifest(container, manifest)) {
    std::error_code ignored;
    fs::remove_all(container / generation, ignored);
    return kInstallDeviceError;
  }
  step(InstallStep::Committed);
  moveArtwork(container / generation, homePath(container));
  (void)staging_.discard(container / bundleGeneration(old));  // a leftover is swept at start
  return kInstallOk;
}

int VirtualDevice::createContainer(const fs::path& container, const ContainerManifest& manifest,
                                   const fs::path& stage) {
  // The home directory is made inside the staging directory, so the whole container appears at
  // once with the final rename.
  if (!createHome(stage)) return kInstallDeviceError;
  moveArtwork(stage / bundleGeneration(manifest), homePath(stage));
  if (!syncDirectory(homePath(stage)) || !writeManifest(stage, manifest) ||
      ::rename(stage.c_str(), container.c_str()) != 0)
    return kInstallDeviceError;
  (void)syncDirectory(applications());  // the rename is the commit; a failed sync cannot undo it
  step(InstallStep::Committed);
  return kInstallOk;
}

void VirtualDevice::step(InstallStep s) const {
  if (options_.onInstallStep) options_.onInstallStep(s);
}

int VirtualDevice::uninstall(const std::string& bundleIdentifier) {
  // Returns -1 for an unavailable device, an invalid identifier, the running program's own entry,
  // a lock not held or a container without a manifest; returns 0 once the container is discarded.
  if (!available_ || !isValidBundleIdentifier(bundleIdentifier)) return -1;
  if (selfInfo_ && bundleIdentifier == identifierOf(*selfInfo_)) return -1;
  std::unique_lock lock(mutex_);
  FileLock fileLock(lockFile());
  const fs::path container = applications() / bundleIdentifier;
  if (!fileLock.held() || !readManifest(container)) return -1;
  return staging_.discard(container) ? 0 : -1;
}

std::optional<Value> VirtualDevice::findByScheme(const std::string& url) const {
  const size_t end = url.find("://");
  if (end == std::string::npos || end == 0) return std::nullopt;
  const std::string scheme = lowercase(url.substr(0, end));
  std::shared_lock lock(mutex_);
  // The first application in browse order that declares the scheme wins, so the running program's
  // own entry, listed first when present, takes precedence.
  for (Value& app : browseLocked())
    if (declaresScheme(app, scheme)) return std::move(app);
  return std::nullopt;
}

bool VirtualDevice::canOpenURL(const std::string& url) const {
  return findByScheme(url).has_value();
}

bool VirtualDevice::openURL(const std::string& url) {
  const std::optional<Value> app = findByScheme(url);
  if (!app) return false;
  const std::string identifier = (*app)["CFBundleIdentifier"].asString();
  // Without a launch command the URL is only recorded; when the command fails, the result is false
  // and nothing is recorded.
  if (!options_.launchCommand.empty() &&
      !runCommand(options_.launchCommand,
                  {{"KESTRIX_URL", url},
                   {"KESTRIX_BUNDLE_IDENTIFIER", identifier},
                   {"KESTRIX_APP_PATH", (*app)["Path"].asString()},
                   {"KESTRIX_APP_HOME", (*app)["EnvironmentVariables"]["HOME"].asString()}}))
    return false;
  recordLaunch(url, identifier);
  return true;
}

void VirtualDevice::recordLaunch(const std::string& url, const std::string& identifier) const {
  // Seconds since the epoch as a double, which keeps the fraction of a second.
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string line =
      toJson(Map{{"time", now}, {"url", url}, {"CFBundleIdentifier", identifier}}) + "\n";
  UniqueFd fd(::open((directory_ / "Launches.log").c_str(),
                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  // One write of one line: concurrent launches never interleave within a line.
  if (fd.valid() && ::write(fd.get(), line.data(), line.size()) < 0)
    logLine("device: cannot record the launch of " + identifier);
}

std::vector<Launch> VirtualDevice::launches() const {
  std::vector<Launch> result;
  // A missing or unreadable log gives no launches.
  const std::string log = readFile(directory_ / "Launches.log").value_or("");
  size_t start = 0;
  while (start < log.size()) {
    // A last line without a newline still counts: find returns npos, which is capped at the size.
    const size_t end = std::min(log.find('\n', start), log.size());
    // Lines that parseJson rejects are skipped.
    if (const auto line = parseJson(std::string_view(log).substr(start, end - start)))
      result.push_back({(*line)["time"].asReal(), (*line)["url"].asString(),
                        (*line)["CFBundleIdentifier"].asString()});
    start = end + 1;
  }
  return result;
}

}  // namespace qx::linux_host
