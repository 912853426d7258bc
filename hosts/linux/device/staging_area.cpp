/*
 * Manages scratch directories under one root, each named "<kind>-<pid>-<random>" so its owning
 * process can be found again. create makes a directory that StagingDir deletes when dropped,
 * discard renames a path to a trash name before deleting it, and sweep removes the entries of
 * processes that no longer run.
 */
#include "hosts/linux/device/staging_area.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "hosts/linux/device/durable_file.h"

namespace qx::linux_host {
namespace fs = std::filesystem;
namespace {

// The pid in "<kind>-<pid>-<random>", or 0 when the name has none.
pid_t ownerOf(const std::string& name) {
  const size_t first = name.find('-');
  if (first == std::string::npos) return 0;
  try {
    // stol reads the digits after the first '-' and stops at the next '-', so "stage-1234-ab12"
    // gives 1234; no digits there gives 0.
    return static_cast<pid_t>(std::stol(name.substr(first + 1)));
  } catch (const std::exception&) {
    return 0;
  }
}

// EPERM means the process exists under another user, so it still counts as running; pid 0 never
// does, so names without a pid are swept.
bool isRunning(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

StagingDir::~StagingDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path StagingArea::uniqueName(const char* kind) const {
  return root_ / (std::string(kind) + "-" + std::to_string(::getpid()) + "-" + randomHex(8));
}

Result<StagingDir> StagingArea::create() const {
  std::error_code ec;
  const fs::path path = uniqueName("stage");
  if (!fs::create_directories(path, ec))
    return Status::error("cannot create staging directory " + path.string() + ": " + ec.message());
  return StagingDir(path);
}

Status StagingArea::discard(const fs::path& path) const {
  const fs::path trash = uniqueName("trash");
  if (::rename(path.c_str(), trash.c_str()) != 0)
    return Status::error("cannot remove " + path.string() + ": " + std::strerror(errno));
  Status synced = syncDirectory(path.parent_path());
  std::error_code ignored;
  fs::remove_all(trash, ignored);
  return synced;
}

void StagingArea::sweep() const {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root_, ec)) {
    if (isRunning(ownerOf(entry.path().filename().string()))) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

}  // namespace qx::linux_host
