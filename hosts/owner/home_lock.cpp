/*
 * Opens or creates the lock file with mode 0600 and takes an exclusive flock without waiting. The
 * returned object owns the descriptor, and with it the lock.
 */
#include "hosts/owner/home_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "hosts/owner/owner_directory.h"

namespace qx::owner {

std::optional<HomeLock> HomeLock::tryTake(const std::filesystem::path& ownerDir) {
  linux_host::UniqueFd fd(::open(lockPath(ownerDir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.valid()) return std::nullopt;
  int taken;
  do {
    taken = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken != 0) return std::nullopt;
  return HomeLock(std::move(fd));
}

}  // namespace qx::owner
