#pragma once
// Small POSIX file helpers for state that must survive a killed process: an owned descriptor,
// directory syncs, unique names and an advisory lock between processes. Whole files are written
// with core/atomic_file.h.

#include <filesystem>
#include <string>

#include "base/status.h"

namespace qx::linux_host {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

// Makes the directory's entries (creations, renames) durable.
Status syncDirectory(const std::filesystem::path& dir);
// Lower-case hex of `bytes` random bytes, for unique names.
std::string randomHex(size_t bytes);

// An exclusive flock on a lock file, held for the owner's lifetime (blocks until granted).
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& lockFile);
  bool held() const { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

}  // namespace qx::linux_host
