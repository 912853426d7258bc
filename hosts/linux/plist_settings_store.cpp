#include "hosts/linux/plist_settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "core/property_list.h"

namespace qx::linux_host {
namespace {

using Stamp = std::tuple<std::uintmax_t, std::uintmax_t, std::int64_t, std::int64_t>;

// Inode, size and modification time: a rename over the file always changes the inode.
Stamp stampOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  return {info.st_ino, static_cast<std::uintmax_t>(info.st_size), info.st_mtim.tv_sec,
          info.st_mtim.tv_nsec};
}

// Holds an exclusive lock on "<file>.lock" while it lives, so that the read-modify-write of one
// process does not interleave with another's. Without the lock file (a read-only directory, say)
// the write goes ahead unguarded.
class ProcessLock {
 public:
  explicit ProcessLock(const std::filesystem::path& file)
      : fd_(::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~ProcessLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

 private:
  int fd_;
};

}  // namespace

PlistSettingsStore::PlistSettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

void PlistSettingsStore::refreshLocked() const {
  Stamp now = stampOf(file_);
  if (now == stamp_) return;
  stamp_ = now;
  values_ = readPropertyList(file_).value_or(Value()).map();
}

void PlistSettingsStore::writeLocked() {
  Status status = writePropertyList(file_, Value(values_));
  if (!status) std::fprintf(stderr, "kestrix: settings not saved: %s\n", status.message().c_str());
  stamp_ = stampOf(file_);
}

Value PlistSettingsStore::get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  refreshLocked();
  const Value* value = values_.find(key);
  return value ? *value : Value();
}

void PlistSettingsStore::set(std::string_view key, Value value) {
  std::lock_guard lock(mutex_);
  ProcessLock processLock(file_);
  refreshLocked();
  // Setting what is already stored changes nothing: the file is left alone.
  if (const Value* stored = values_.find(key); stored && *stored == value) return;
  values_.set(key, std::move(value));
  writeLocked();
}

void PlistSettingsStore::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  ProcessLock processLock(file_);
  refreshLocked();
  if (values_.erase(key)) writeLocked();
}

}  // namespace qx::linux_host
