/*
 * Keeps the recent-games list in a deque under mutex_. loadCfg fills it once from AppHistory.cfg.
 * addApp and chearAllHistory change the list and call updateCfgLocked, which writes the whole list
 * while the caller still holds the lock.
 */
#include "apps/app_history_manager.h"

#include <algorithm>

#include "base/log.h"
#include "core/services.h"
#include "core/stored_list.h"
#include "core/util_file.h"

QXAppHistoryManager& QXAppHistoryManager::sharedInstance() {
  return *qx::services().shared<QXAppHistoryManager>([] { return new QXAppHistoryManager(); });
}

std::filesystem::path QXAppHistoryManager::getCfgPath() {
  return QXUtilFile::dataPath("AppHistory.cfg");
}

QXAppHistoryManager::QXAppHistoryManager() { loadCfg(); }

void QXAppHistoryManager::loadCfg() {
  auto stored = qx::readStoredValue(getCfgPath());
  if (!stored.isOk()) {
    qx::logLine("history: ignoring unreadable " + getCfgPath().string() + ": " +
                stored.status().message());
    return;
  }
  std::lock_guard lock(mutex_);
  for (const qx::Value& entry : stored->array())
    if (auto identifier = entry.stringValue();
        identifier && !identifier->empty() && list_.size() < kMaxEntries)
      list_.push_back(*identifier);
}

// Callers must hold mutex_; write failures are only logged.
void QXAppHistoryManager::updateCfgLocked() const {
  qx::Array stored(list_.begin(), list_.end());
  if (auto status = qx::writeStoredValue(getCfgPath(), stored); !status.isOk())
    qx::logLine("history: cannot write " + getCfgPath().string() + ": " + status.message());
}

void QXAppHistoryManager::addApp(const std::string& identifier) {
  if (identifier.empty()) return;
  std::lock_guard lock(mutex_);
  // Removing an existing copy first turns a repeat into a move to the front: adding C to [A,B,C,D]
  // gives [C,A,B,D].
  std::erase(list_, identifier);
  // A new identifier added to a full list drops the oldest entry: adding E to [A,B,C,D] gives
  // [E,A,B,C].
  if (list_.size() >= kMaxEntries) list_.resize(kMaxEntries - 1);
  list_.push_front(identifier);
  updateCfgLocked();
}

std::vector<std::string> QXAppHistoryManager::getList() const {
  std::lock_guard lock(mutex_);
  return {list_.begin(), list_.end()};
}

void QXAppHistoryManager::chearAllHistory() {
  std::lock_guard lock(mutex_);
  list_.clear();
  updateCfgLocked();
}
