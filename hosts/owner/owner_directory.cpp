/*
 * Derives the owner directory from the home path, creating it and forcing mode 0700 on every call,
 * and names the lock and socket files inside it.
 */
#include "hosts/owner/owner_directory.h"

#include <sys/stat.h>

namespace qx::owner {

namespace fs = std::filesystem;

Result<fs::path> ownerDirectory(const fs::path& home) {
  // absolute() fixes the result against later changes of the working directory.
  const fs::path dir = fs::absolute(home) / "Library" / "Owner";
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return Status::error("cannot create " + dir.string() + ": " + error.message());
  if (::chmod(dir.c_str(), 0700) != 0)
    return Status::error("cannot make " + dir.string() + " private to its user");
  return dir;
}

fs::path lockPath(const fs::path& ownerDir) { return ownerDir / "lock"; }
fs::path socketPath(const fs::path& ownerDir) { return ownerDir / "socket"; }

}  // namespace qx::owner
