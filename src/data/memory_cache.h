#pragma once
// A plain key -> value map in memory: nothing on disk, no expiry. Thread-safe (one lock).

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/value.h"
#include "data/cache.h"

class QXMemoryCache : public QXCache {
 public:
  void setCache(const std::string& key, qx::Value value);
  void saveObject(qx::Value value, const std::string& key) { setCache(key, std::move(value)); }
  std::optional<qx::Value> getCache(const std::string& key) const;
  std::optional<qx::Value> objectForKey(const std::string& key) const { return getCache(key); }
  bool hasCached(const std::string& key) const;
  // An empty key is ignored.
  void deleteCache(const std::string& key);
  void flushMemory();

 private:
  mutable std::mutex mutex_;  // guards values_
  std::unordered_map<std::string, qx::Value> values_;
};
