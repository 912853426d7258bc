/*
 * Stores values in one map behind a single mutex, with every operation holding it for its whole
 * body; getCache builds its result while still locked.
 */
#include "data/memory_cache.h"

void QXMemoryCache::setCache(const std::string& key, qx::Value value) {
  std::lock_guard lock(mutex_);
  values_[key] = std::move(value);
}

std::optional<qx::Value> QXMemoryCache::getCache(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool QXMemoryCache::hasCached(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.count(key) != 0;
}

void QXMemoryCache::deleteCache(const std::string& key) {
  // An empty key returns before locking, so it is never erased.
  if (key.empty()) return;
  std::lock_guard lock(mutex_);
  values_.erase(key);
}

void QXMemoryCache::flushMemory() {
  std::lock_guard lock(mutex_);
  values_.clear();
}
