/*
 * Holds the search words most recent first, capped at kMaxEntries. The constructor loads the list
 * from its file, and each change rewrites the whole file under mutex_.
 */
#include "personal/search_history_manager.h"

#include <algorithm>

#include "base/log.h"
#include "core/services.h"
#include "core/stored_list.h"
#include "core/util_file.h"

QXSearchHistoryManager& QXSearchHistoryManager::sharedSearchHistoryManager() {
  return *qx::services().shared<QXSearchHistoryManager>(
      [] { return new QXSearchHistoryManager(); });
}

// Runs without the lock, since no other thread can reach the object during construction.
QXSearchHistoryManager::QXSearchHistoryManager() { loadCfg(); }

std::filesystem::path QXSearchHistoryManager::getSearchHistoryCfgPath() {
  return QXUtilFile::dataPath("SearchHistory.cfg");
}

void QXSearchHistoryManager::loadCfg() {
  auto stored = qx::readStoredValue(getSearchHistoryCfgPath());
  if (!stored) {
    qx::logLine("QXSearchHistoryManager: history unreadable: " + stored.status().message());
    return;
  }
  for (const qx::Value& word : stored->array()) {
    // Non-string entries are skipped, and only the first kMaxEntries strings are kept.
    if (word.isString() && list_.size() < kMaxEntries) list_.push_back(word.asString());
  }
}

void QXSearchHistoryManager::updateCfg() {
  qx::Array words(list_.begin(), list_.end());
  if (auto status = qx::writeStoredValue(getSearchHistoryCfgPath(), qx::Value(std::move(words)));
      !status)
    qx::logLine("QXSearchHistoryManager: cannot write the history: " + status.message());
}

void QXSearchHistoryManager::addSearchWord(const std::string& word) {
  if (word.empty()) return;
  std::lock_guard lock(mutex_);
  // Removing the word first makes a repeated word move to the front instead of appearing twice.
  std::erase(list_, word);
  // When the list is full, the oldest word at the back is dropped, so inserting brings it back to
  // 501 words.
  if (list_.size() >= kMaxEntries) list_.pop_back();
  list_.insert(list_.begin(), word);
  updateCfg();
}

std::vector<std::string> QXSearchHistoryManager::getSearchList() const {
  std::lock_guard lock(mutex_);
  return list_;
}

void QXSearchHistoryManager::chearAllHistory() {
  std::lock_guard lock(mutex_);
  list_.clear();
  // Writes an empty list to the file rather than deleting it.
  updateCfg();
}
