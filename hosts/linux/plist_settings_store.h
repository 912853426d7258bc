#pragma once
// The settings store as a property list file (under Library/Preferences). Every write rewrites
// the file atomically and durably; a read re-reads the file when another process replaced it
// since the last read (the file's identity, size and time are compared). Thread-safe: one mutex
// guards the cached map and serialises writes within the process; an advisory lock on
// "<file>.lock" serialises each read-modify-write with those of other processes, so concurrent
// writers lose none of each other's keys. Readers take no lock: they always see a whole file.
//
// The identity keys (the client's UUID) are also kept in "<stem>.identity.plist" beside the
// file, written when they change. A settings file that cannot be read is set aside (see
// core/damaged_file.h) and the store starts from the identity keys alone, so one damaged file
// does not change the client's identity at the portal; so does a missing settings file.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/settings_store.h"

namespace qx::linux_host {

class PlistSettingsStore final : public SettingsStore {
 public:
  explicit PlistSettingsStore(std::filesystem::path file,
                              std::vector<std::string> identityKeys = {});
  Value get(std::string_view key) const override;
  void set(std::string_view key, Value value) override;
  void remove(std::string_view key) override;
  const std::filesystem::path& file() const { return file_; }
  // Hears the keys this process sets or removes (after the write); set before sharing the store.
  void setChangeObserver(std::function<void(std::string_view key)> observer) {
    changeObserver_ = std::move(observer);
  }

 private:
  using Stamp = std::tuple<std::uintmax_t, std::uintmax_t, std::int64_t, std::int64_t>;
  void refreshLocked() const;
  void writeLocked();
  Map storedIdentityLocked() const;
  Map identityOf(const Map& values) const;

  std::filesystem::path file_;
  std::filesystem::path identityFile_;
  std::vector<std::string> identityKeys_;
  mutable std::mutex mutex_;
  mutable Map values_;     // guarded by mutex_
  mutable Stamp stamp_{};  // guarded by mutex_: the file as last read or written
  mutable std::optional<Map> identityStored_;  // guarded by mutex_: as last read or written
  std::function<void(std::string_view key)> changeObserver_;
};

}  // namespace qx::linux_host
