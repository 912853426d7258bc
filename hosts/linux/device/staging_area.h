#pragma once
// The device's scratch directory, on the same file system as its containers so that finished
// work moves in with one rename. Entries are named "<kind>-<pid>-<random>"; those of a process
// that no longer runs are leftovers of a killed installation or removal and are swept.

#include <filesystem>
#include <utility>

#include "base/status.h"

namespace qx::linux_host {

// A fresh staging directory, removed with what is left in it when the owner goes.
class StagingDir {
 public:
  explicit StagingDir(std::filesystem::path path) : path_(std::move(path)) {}
  ~StagingDir();
  StagingDir(StagingDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  StagingDir& operator=(StagingDir&&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class StagingArea {
 public:
  explicit StagingArea(std::filesystem::path root) : root_(std::move(root)) {}
  Result<StagingDir> create() const;
  // Moves `path` out of sight with one rename (synced), then deletes it. A process killed while
  // deleting leaves only a leftover for the next sweep.
  Status discard(const std::filesystem::path& path) const;
  // Removes the entries of processes that no longer run. Call with the device's file lock held.
  void sweep() const;

 private:
  std::filesystem::path uniqueName(const char* kind) const;
  std::filesystem::path root_;
};

}  // namespace qx::linux_host
