#pragma once
// Ownership of an application root: an exclusive flock on the owner directory's lock file, held
// for the life of the object. The kernel drops it however the process ends (SIGKILL included),
// so it never goes stale and nobody has to guess whether a recorded process still lives.

#include <filesystem>
#include <optional>

#include "hosts/linux/device/durable_file.h"

namespace qx::owner {

class HomeLock {
 public:
  // Takes the lock without waiting; nullopt when another process holds it (or the lock file
  // cannot be opened, which the caller learns when it cannot reach an owner either).
  static std::optional<HomeLock> tryTake(const std::filesystem::path& ownerDir);

 private:
  explicit HomeLock(linux_host::UniqueFd fd) : fd_(std::move(fd)) {}
  linux_host::UniqueFd fd_;
};

}  // namespace qx::owner
