#pragma once
// The words the user searched for, most recent first, at most kMaxEntries, kept in
// "SearchHistory.cfg" (a property list whose root is the list of texts) and rewritten whole
// after every change.
//
// Threads: the search screens call it on the main queue, clearing the cache runs on a background
// queue; mutex_ guards the list and its file.
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

class QXSearchHistoryManager {
 public:
  static constexpr std::size_t kMaxEntries = 501;

  // Created on first use, its file loaded; one per Services (core/services.h).
  static QXSearchHistoryManager& sharedSearchHistoryManager();

  // Moves the word to the front (exact, case-sensitive match) and drops the oldest beyond the
  // limit; an empty word is ignored.
  void addSearchWord(const std::string& word);
  std::vector<std::string> getSearchList() const;
  void chearAllHistory();

  static std::filesystem::path getSearchHistoryCfgPath();

 private:
  QXSearchHistoryManager();
  void loadCfg();
  void updateCfg();  // mutex_ held

  mutable std::mutex mutex_;
  std::vector<std::string> list_;  // guarded by mutex_
};
