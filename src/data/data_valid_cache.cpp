/*
 * Keeps an expiring key-to-value cache on disk. An in-memory index_ mirrors the index file,
 * holding small values inline and marking the large ones that live in per-key value files. Every
 * public method takes mutex_ and works through Locked helpers. Changes mark the index dirty, and
 * updateCfgLocked schedules one delayed write; that write reaches the cache through the shared
 * Owner, so a destroyed cache is skipped. LiveCaches tracks every live instance for flushAll. The
 * directory is computed lazily and reset when the user changes or the cache directory is deleted.
 */
#include "data/data_valid_cache.h"

#include <chrono>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "base/log.h"
#include "base/string_extension.h"
#include "core/atomic_file.h"
#include "core/damaged_file.h"
#include "core/dispatch_queue.h"
#include "core/property_list.h"
#include "core/sandbox.h"
#include "core/services.h"
#include "core/stored_list.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kIndexName = "DataCache.cfg";
constexpr size_t kIndexValueLimit = 1024;

// The index file is a list of entries, each carrying its key: writing and reading it stay linear
// in the number of entries.
constexpr const char* kKey = "key";
constexpr const char* kIsFile = "isFile";
constexpr const char* kExpires = "expires";
constexpr const char* kValue = "value";

// How long index changes gather before one write takes them all.
constexpr std::chrono::milliseconds kGroupCommitDelay{1000};

// Every cache alive, for flushAll().
class LiveCaches {
 public:
  void add(QXDataValidCache* cache) {
    std::lock_guard lock(mutex_);
    caches_.insert(cache);
  }
  void remove(QXDataValidCache* cache) {
    std::lock_guard lock(mutex_);
    caches_.erase(cache);
  }
  // Holds the lock throughout, so no cache is destroyed while it is flushed.
  template <class F>
  void forEach(F&& f) {
    std::lock_guard lock(mutex_);
    for (QXDataValidCache* cache : caches_) f(*cache);
  }

 private:
  std::mutex mutex_;
  std::unordered_set<QXDataValidCache*> caches_;
};

LiveCaches& liveCaches() {
  static LiveCaches* caches = new LiveCaches();  // never destroyed: caches outlive statics
  return *caches;
}

// The decimal text of a 32-bit hash of the key's upper-case MD5 text.
std::string valueFileName(const std::string& key) { return qx::hashMD5String(key); }

// Wall-clock seconds: expiry times are stored as absolute times, so they remain comparable across
// runs.
double now() { return qx::platform().clock->wallSeconds(); }

void createDirectory(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) qx::logLine("Error creating directory: " + error.message());
}

size_t characterCount(const std::string& text) {
  size_t count = 0;
  // Counts characters, not bytes: "é" is 0xC3 0xA9, and 0xA9 is a continuation byte, so it counts
  // once.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;  // UTF-8 lead bytes
  return count;
}

bool belongsInFile(const qx::Value& value) {
  // A string of 1024 characters stays in the index, while 1025 goes to a file. Maps and lists
  // always go to a file, and other scalars never do.
  if (value.isString()) return characterCount(value.asString()) > kIndexValueLimit;
  if (value.isData()) return value.data().size() > kIndexValueLimit;
  return value.isMap() || value.isArray();
}

}  // namespace

QXDataValidCache& QXDataValidCache::defaultCache() {
  return *qx::services().shared<QXDataValidCache>([] { return new QXDataValidCache(); });
}

QXDataValidCache::QXDataValidCache() : QXDataValidCache(std::string()) {}

QXDataValidCache::QXDataValidCache(std::string cacheUser) : cacheUser_(std::move(cacheUser)) {
  // owner_ points at this cache before any write can be scheduled; the helpers below expect mutex_
  // held, hence the lock.
  owner_->cache = this;
  liveCaches().add(this);
  std::lock_guard lock(mutex_);
  loadCfgLocked();
}

QXDataValidCache::~QXDataValidCache() {
  // Leaving LiveCaches first keeps flushAll away. Clearing the owner under its mutex means a
  // delayed write has either finished or will find no cache. flush then writes any remaining
  // change synchronously.
  liveCaches().remove(this);
  {
    std::lock_guard lock(owner_->mutex);  // waits for a scheduled write that runs now
    owner_->cache = nullptr;
  }
  flush();
}

void QXDataValidCache::flush() {
  std::lock_guard lock(mutex_);
  if (dirty_) writeCfgLocked();
}

void QXDataValidCache::flushAll() {
  liveCaches().forEach([](QXDataValidCache& cache) { cache.flush(); });
}

fs::path QXDataValidCache::directoryLocked() {
  // Computed once and memoised; for example, user "u1" gives libPath/Private Documents/Data
  // Cache/u1.
  if (!directory_) {
    fs::path dir = QXSandbox::libPath() / "Private Documents" / "Data Cache";
    if (!cacheUser_.empty()) dir /= cacheUser_;
    createDirectory(dir);
    directory_ = dir;
  }
  return *directory_;
}

fs::path QXDataValidCache::cacheDirectory() {
  std::lock_guard lock(mutex_);
  return directoryLocked();
}

void QXDataValidCache::setCacheDirectory(const fs::path& path, const std::string& cacheUser) {
  // An empty path ignores the whole call, even when a user is given.
  if (path.empty()) return;
  std::lock_guard lock(mutex_);
  fs::path dir = path;
  if (!cacheUser.empty()) {
    cacheUser_ = cacheUser;
    dir /= cacheUser;
  }
  createDirectory(dir);
  directory_ = dir;
}

fs::path QXDataValidCache::getCfgPath() {
  std::lock_guard lock(mutex_);
  return directoryLocked() / kIndexName;
}

fs::path QXDataValidCache::cacheFileNameWithKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  return directoryLocked() / valueFileName(key);
}

bool QXDataValidCache::isOutTime(double expires) { return expires <= now(); }

qx::Result<std::string> QXDataValidCache::serialize(const qx::Value& value) {
  return qx::encodePropertyList(value);
}

std::optional<qx::Value> QXDataValidCache::unserialize(const std::string& bytes) {
  return qx::decodePropertyList(bytes);
}

void QXDataValidCache::loadCfgLocked() {
  index_.clear();
  const fs::path path = directoryLocked() / kIndexName;
  auto stored = qx::readStoredValue(path);
  // Only a null value or a list is accepted; a read failure or any other value is set aside.
  if (!stored || !(stored->isNull() || stored->isArray())) {
    // Kept beside the cache, so the value files it names are not orphaned for good.
    qx::setAsideDamagedFile(path, stored ? "it holds no list" : stored.status().message(),
                            "the cache starts empty");
    return;
  }
  for (const qx::Value& item : stored->array()) {
    const std::string key = item[kKey].asString();
    // Items without a key are skipped.
    if (key.empty()) continue;
    index_[key] = Entry{item[kIsFile].asBool(), item[kExpires].asReal(), item[kValue]};
  }
}

void QXDataValidCache::updateCfgLocked() {
  dirty_ = true;
  // Changes arriving while a write is pending share it; three setCache calls within the second
  // produce one write.
  if (writePending_) return;
  writePending_ = true;
  // The task captures a copy of the shared Owner, not this, so it stays valid after the cache is
  // destroyed.
  qx::globalQueue(qx::QueuePriority::Low).asyncAfter(kGroupCommitDelay, [owner = owner_] {
    // The lock order is the owner mutex, then mutex_. The destructor releases the owner mutex
    // before flush takes mutex_, so the two never wait on each other.
    std::lock_guard lock(owner->mutex);
    if (!owner->cache) return;
    std::lock_guard cacheLock(owner->cache->mutex_);
    // Cleared before the write, so a change made afterwards schedules a fresh one.
    owner->cache->writePending_ = false;
    if (owner->cache->dirty_) owner->cache->writeCfgLocked();
  });
}

void QXDataValidCache::writeCfgLocked() {
  // Cleared first: a failed write is only logged, and it is written again only after a later
  // change marks the index dirty.
  dirty_ = false;
  qx::Array items;
  items.reserve(index_.size());
  for (const auto& [key, entry] : index_) {
    qx::Map item{{kKey, key}, {kIsFile, entry.isFile}, {kExpires, entry.expires}};
    // File entries store no value in the index; their value lives in the value file.
    if (!entry.isFile) item.set(kValue, entry.value);
    items.emplace_back(std::move(item));
  }
  if (auto status =
          qx::writeStoredValue(directoryLocked() / kIndexName, qx::Value(std::move(items)));
      !status) {
    qx::logLine("QXDataValidCache: cannot write the index: " + status.message());
  }
}

// Value files are named by a 32-bit hash, so two keys can share a name: each file carries its
// key, and a file written for another key reads as a miss instead of as that key's value.
std::optional<qx::Value> QXDataValidCache::objectForKeyLocked(const std::string& key) {
  auto bytes = qx::readFile(directoryLocked() / valueFileName(key));
  auto stored = bytes ? unserialize(*bytes) : std::nullopt;
  if (!stored || (*stored)[kKey].asString() != key) return std::nullopt;
  return (*stored)[kValue];
}

bool QXDataValidCache::saveObjectLocked(const qx::Value& value, const std::string& key) {
  // The value is wrapped together with its key so that objectForKeyLocked can detect a hash
  // collision.
  auto bytes = serialize(qx::Map{{kKey, key}, {kValue, value}});
  if (!bytes) {
    qx::logLine("QXDataValidCache: cannot store the value of " + key + ": " +
                bytes.status().message());
    return false;
  }
  return qx::writeFileAtomically(directoryLocked() / valueFileName(key), *bytes).isOk();
}

bool QXDataValidCache::removeLocked(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return false;
  if (it->second.isFile) {
    std::error_code ignored;
    // A failure to remove the file is ignored; the entry is dropped regardless.
    fs::remove(directoryLocked() / valueFileName(key), ignored);
  }
  index_.erase(it);
  return true;
}

void QXDataValidCache::setCache(const std::string& key, const qx::Value& value, double seconds,
                                bool inFile) {
  std::lock_guard lock(mutex_);
  // The old entry is removed first, so a null value or a failed file save leaves the key absent
  // rather than stale.
  bool changed = removeLocked(key);
  if (!value.isNull() && (!inFile || saveObjectLocked(value, key))) {
    // Stored for 60 seconds at now 1000, the entry expires at 1060.
    index_[key] = Entry{inFile, now() + seconds, inFile ? qx::Value() : value};
    changed = true;
  }
  if (changed) updateCfgLocked();
}

void QXDataValidCache::setCacheAuto(const std::string& key, const qx::Value& value,
                                    double seconds) {
  setCache(key, value, seconds, belongsInFile(value));
}

std::optional<qx::Value> QXDataValidCache::getCache(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  // An expired entry is reported as a miss and removed, so a read can schedule an index write.
  if (isOutTime(it->second.expires)) {
    removeLocked(key);
    updateCfgLocked();
    return std::nullopt;
  }
  // A missing file, or one written for another key, reads as a miss, but the index entry stays.
  if (it->second.isFile) return objectForKeyLocked(key);
  return it->second.value;
}

bool QXDataValidCache::hasCached(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Expiry is not checked here.
  return index_.count(key) != 0;
}

void QXDataValidCache::deleteCache(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (removeLocked(key)) updateCfgLocked();
}

void QXDataValidCache::cleanOutTimeCache() {
  std::lock_guard lock(mutex_);
  // Keys are collected first because removeLocked erases from index_, which would invalidate the
  // loop's iterator.
  std::vector<std::string> expired;
  for (const auto& [key, entry] : index_) {
    if (isOutTime(entry.expires)) expired.push_back(key);
  }
  for (const auto& key : expired) removeLocked(key);
  if (!expired.empty()) updateCfgLocked();
}

void QXDataValidCache::changeUserCache(const std::string& cacheUser) {
  std::lock_guard lock(mutex_);
  if (cacheUser == cacheUser_) return;
  if (dirty_) writeCfgLocked();  // the pending changes belong to the user left
  // Reset so directoryLocked recomputes the default location for the new user; a directory set
  // through setCacheDirectory is dropped.
  directory_.reset();
  cacheUser_ = cacheUser;
  loadCfgLocked();
}

void QXDataValidCache::deleteUserCache() {
  std::lock_guard lock(mutex_);
  std::error_code ignored;
  // directoryLocked may create the directory just before it is removed; a later write recreates
  // it.
  fs::remove_all(directoryLocked(), ignored);
  directory_.reset();
  dirty_ = false;  // a pending write would bring the deleted index back
}
