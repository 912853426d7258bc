#pragma once
// The settings store as a property list file (under Library/Preferences). Every write rewrites
// the file atomically and durably; a read re-reads the file when another process replaced it
// since the last read (the file's identity, size and time are compared). Thread-safe: one mutex
// guards the cached map and serialises writes within the process; an advisory lock on
// "<file>.lock" serialises each read-modify-write with those of other processes, so concurrent
// writers lose none of each other's keys. Readers take no lock: they always see a whole file.

#include <filesystem>
#include <mutex>
#include <tuple>

#include "platform/settings_store.h"

namespace qx::linux_host {

class PlistSettingsStore final : public SettingsStore {
 public:
  explicit PlistSettingsStore(std::filesystem::path file);
  Value get(std::string_view key) const override;
  void set(std::string_view key, Value value) override;
  void remove(std::string_view key) override;
  const std::filesystem::path& file() const { return file_; }

 private:
  using Stamp = std::tuple<std::uintmax_t, std::uintmax_t, std::int64_t, std::int64_t>;
  void refreshLocked() const;
  void writeLocked();

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  mutable Map values_;     // guarded by mutex_
  mutable Stamp stamp_{};  // guarded by mutex_: the file as last read or written
};

}  // namespace qx::linux_host
