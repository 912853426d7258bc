#pragma once
// The table of stored application sizes by bundle identifier, read from "appsize.cfg" when the
// manager is created and written back whole by updateAppSizeCfg (at each resignation). The
// client adds no entries itself: the table carries what the file holds. Entries are stored with
// "CUR_VERSION" 1; entries of another version are skipped.
//
// Threads: any thread; mutex_ guards the table.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "apps/app_file_size.h"

class QXAppFileSizeManager {
 public:
  static constexpr std::int64_t kCurrentVersion = 1;

  // Created on first use (thread-safe); one per Services (core/services.h).
  static QXAppFileSizeManager& sharedAppFileSizeManager();
  static std::filesystem::path getCfgPath();  // "appsize.cfg"

  // The stored size, or 0.
  std::uint64_t getAppSize(const std::string& identifier) const;
  void updateAppSizeCfg() const;

 private:
  QXAppFileSizeManager();

  mutable std::mutex mutex_;
  std::map<std::string, QXAppFileSize> sizes_;
};
