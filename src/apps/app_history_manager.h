#pragma once
// The games last opened from the client, newest first, at most 4, kept in "AppHistory.cfg" (a
// list of bundle identifiers), read once at creation and rewritten after every change.
//
// Threads: any thread; mutex_ guards the list and the file write.

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

class QXAppHistoryManager {
 public:
  static constexpr size_t kMaxEntries = 4;

  // Created on first use (thread-safe); one per Services (core/services.h).
  static QXAppHistoryManager& sharedInstance();
  static std::filesystem::path getCfgPath();  // "AppHistory.cfg"

  // Moves the identifier to the front, dropping the oldest entry beyond 4; an empty one is ignored.
  void addApp(const std::string& identifier);
  std::vector<std::string> getList() const;  // newest first
  void chearAllHistory();

 private:
  QXAppHistoryManager();
  void loadCfg();
  void updateCfgLocked() const;

  mutable std::mutex mutex_;
  std::deque<std::string> list_;
};
