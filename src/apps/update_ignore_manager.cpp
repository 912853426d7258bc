/*
 * Keeps the ignored bundle identifiers in list_ and mirrors every change to the property-list
 * file, which the constructor loads once.
 */
#include "apps/update_ignore_manager.h"

#include <algorithm>

#include "base/log.h"
#include "core/property_list.h"
#include "core/services.h"
#include "core/util_file.h"

QXUpdateIgnoreManager& QXUpdateIgnoreManager::sharedInstance() {
  return *qx::services().shared<QXUpdateIgnoreManager>([] { return new QXUpdateIgnoreManager(); });
}

QXUpdateIgnoreManager::QXUpdateIgnoreManager() { loadCfg(); }

std::filesystem::path QXUpdateIgnoreManager::getCfgPath() {
  return QXUtilFile::dataPath("UpdateIgnore.cfg");
}

void QXUpdateIgnoreManager::loadCfg() {
  auto stored = qx::readPropertyList(getCfgPath());
  // A missing or unreadable file leaves the list empty; non-string items are skipped, and
  // duplicates in the file are kept.
  if (!stored) return;
  for (const qx::Value& item : stored->array()) {
    if (item.isString()) list_.push_back(item.asString());
  }
}

void QXUpdateIgnoreManager::updateCfg() {
  qx::Array items(list_.begin(), list_.end());
  // Both changers call this with mutex_ held; a failed write is only logged, and the change in
  // memory stands.
  if (auto status = qx::writePropertyList(getCfgPath(), qx::Value(std::move(items))); !status) {
    qx::logLine("QXUpdateIgnoreManager: cannot write the ignore list: " + status.message());
  }
}

void QXUpdateIgnoreManager::addApp(const std::string& identifier) {
  if (identifier.empty()) return;
  std::lock_guard lock(mutex_);
  if (std::find(list_.begin(), list_.end(), identifier) != list_.end()) return;
  list_.push_back(identifier);
  updateCfg();
}

void QXUpdateIgnoreManager::removeApp(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  // Removes every copy of the identifier and rewrites the file even when nothing was removed.
  std::erase(list_, identifier);
  updateCfg();
}

bool QXUpdateIgnoreManager::isInlist(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  return std::find(list_.begin(), list_.end(), identifier) != list_.end();
}

std::vector<std::string> QXUpdateIgnoreManager::getList() const {
  std::lock_guard lock(mutex_);
  return list_;
}
