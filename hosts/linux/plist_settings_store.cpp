/*
 * Keeps the settings as a map cached in memory and kept in step with a property list file. Each
 * get, set or remove first calls refreshLocked, which re-reads the file only when its stat stamp
 * differs from the one last seen. set and remove hold the in-process mutex and the ProcessLock,
 * write the whole map back, and call the change observer after both locks are released. The
 * identity keys are copied to their own file whenever their values change, and they become the
 * starting map when the settings file is missing or unreadable.
 */
#include "hosts/linux/plist_settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "core/damaged_file.h"
#include "core/property_list.h"

namespace qx::linux_host {
namespace {

using Stamp = std::tuple<std::uintmax_t, std::uintmax_t, std::int64_t, std::int64_t>;

// Inode, size and modification time: a rename over the file always changes the inode.
Stamp stampOf(const std::filesystem::path& file) {
  struct stat info {};
  // A file that cannot be stat'ed gives the default stamp, which refreshLocked takes to mean there
  // is no file.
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
    // flock blocks until other holders release the lock; when the lock file cannot be opened, no
    // locking happens.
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

PlistSettingsStore::PlistSettingsStore(std::filesystem::path file,
                                       std::vector<std::string> identityKeys)
    : file_(std::move(file)),
      identityFile_(std::filesystem::path(file_).replace_extension(".identity.plist")),
      identityKeys_(std::move(identityKeys)) {}

Map PlistSettingsStore::identityOf(const Map& values) const {
  Map identity;
  for (const std::string& key : identityKeys_) {
    if (const Value* value = values.find(key)) identity.set(key, *value);
  }
  return identity;
}

Map PlistSettingsStore::storedIdentityLocked() const {
  if (!identityStored_) {
    auto stored = readPropertyList(identityFile_);
    // The result is cached after the first read, including an empty map when the file is absent or
    // holds no dictionary, so later calls do not touch the disk.
    identityStored_ = stored && stored->isMap() ? identityOf(stored->map()) : Map();
  }
  return *identityStored_;
}

void PlistSettingsStore::refreshLocked() const {
  Stamp now = stampOf(file_);
  // An unchanged stamp means the cached map is current, and that includes this process's own
  // writes, because writeLocked records the stamp after each write.
  if (now == stamp_) return;
  stamp_ = now;
  if (now == Stamp{}) {  // no settings yet, or removed: the identity stays
    values_ = storedIdentityLocked();
    return;
  }
  auto read = readPropertyListFile(file_);
  if (read && read->isMap()) {
    values_ = read->map();
    return;
  }
  // The damaged file is set aside, and the message says whether the identity survived: an empty
  // values_ means that no identity keys were stored.
  values_ = storedIdentityLocked();
  setAsideDamagedFile(
      file_, read ? "it holds no dictionary" : read.status().message(),
      values_.empty() ? "the settings start from their defaults, under a new client identity"
                      : "the settings start from their defaults; the client keeps its identity");
  // The file is stamped again after being set aside, so the next call compares against the file's
  // new state rather than the damaged one.
  stamp_ = stampOf(file_);
}

void PlistSettingsStore::writeLocked() {
  Status status = writePropertyList(file_, Value(values_));
  if (!status) std::fprintf(stderr, "kestrix: settings not saved: %s\n", status.message().c_str());
  stamp_ = stampOf(file_);
  Map identity = identityOf(values_);
  // The identity file is rewritten only when the identity keys hold values that differ from those
  // last stored, so most writes touch one file.
  if (identity.empty() || identity == storedIdentityLocked()) return;
  if (Status kept = writePropertyList(identityFile_, Value(identity)); kept) {
    identityStored_ = std::move(identity);
  } else {
    std::fprintf(stderr, "kestrix: client identity not saved: %s\n", kept.message().c_str());
  }
}

Value PlistSettingsStore::get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  refreshLocked();
  const Value* value = values_.find(key);
  return value ? *value : Value();
}

void PlistSettingsStore::set(std::string_view key, Value value) {
  {
    std::lock_guard lock(mutex_);
    // The mutex is taken before the file lock. Refreshing inside both locks makes the write start
    // from the latest file another process left, so none of that process's keys are lost.
    ProcessLock processLock(file_);
    refreshLocked();
    // Setting what is already stored changes nothing: the file is left alone.
    if (const Value* stored = values_.find(key); stored && *stored == value) return;
    values_.set(key, std::move(value));
    writeLocked();
  }
  // The observer is called outside the mutex, so it may call get or set without deadlocking.
  if (changeObserver_) changeObserver_(key);
}

void PlistSettingsStore::remove(std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    ProcessLock processLock(file_);
    refreshLocked();
    // Removing a key that is absent writes nothing and notifies nobody.
    if (!values_.erase(key)) return;
    writeLocked();
  }
  if (changeObserver_) changeObserver_(key);
}

}  // namespace qx::linux_host
