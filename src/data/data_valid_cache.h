#pragma once
// A persistent key -> value store whose entries each carry an expiry time. Small values live in
// the index file "DataCache.cfg", large ones in a value file of their own named by a hash of the
// key. One cache per cache user (a sub-directory of "Library/Private Documents/Data Cache").
//
// Threads: the main thread reads and writes while the memory-warning sweep runs on a
// low-priority global queue. mutex_ guards the index, the directory, the user and every file of
// the cache, so each operation (index rewrite and value files included) is one step for the
// others. The index file is rewritten whole, through a temporary file and a rename.
//
// Index writes are a group commit: a change marks the index dirty and, when no write is pending,
// schedules one on the low-priority global queue a second later; resignation and destruction
// write at once (flush()). A killed process loses at most the last second of entries, which
// costs only a refetch, instead of every change paying for a whole rewrite and its fsync.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/status.h"
#include "base/value.h"
#include "data/cache.h"

class QXDataValidCache : public QXCache {
 public:
  // The shared cache without a user; created on first use; one per Services (core/services.h).
  static QXDataValidCache& defaultCache();

  // Both load the index of their directory.
  QXDataValidCache();
  explicit QXDataValidCache(std::string cacheUser);  // initWithCacheUser
  ~QXDataValidCache();                               // writes a dirty index
  QXDataValidCache(const QXDataValidCache&) = delete;
  QXDataValidCache& operator=(const QXDataValidCache&) = delete;

  // Writes the index now when it changed since its last write.
  void flush();
  // flush() on every live cache; called at resignation.
  static void flushAll();

  // Computed and created on first use.
  std::filesystem::path cacheDirectory();
  // A non-empty path replaces the directory; a non-empty user is stored and appended to it. The
  // directory is created when missing; the loaded index stays as it is.
  void setCacheDirectory(const std::filesystem::path& path, const std::string& cacheUser = {});

  // Stores the value for the given seconds, in the index or, with inFile, in a value file. A
  // null value only deletes the key's entry.
  void setCache(const std::string& key, const qx::Value& value, double seconds,
                bool inFile = false);
  // Strings over 1024 characters, data over 1024 bytes, maps and lists go to a value file.
  void setCacheAuto(const std::string& key, const qx::Value& value, double seconds);
  // The value of a valid entry; an expired entry is deleted on the way.
  std::optional<qx::Value> getCache(const std::string& key);
  // Whether an entry exists, expired or not.
  bool hasCached(const std::string& key);
  void deleteCache(const std::string& key);
  // Deletes every expired entry.
  void cleanOutTimeCache();
  // Switches to another user's directory and index.
  void changeUserCache(const std::string& cacheUser);
  // Removes the cache directory from disk; the loaded index stays as it is.
  void deleteUserCache();
  void flushMemory() {}

  std::filesystem::path getCfgPath();
  std::filesystem::path cacheFileNameWithKey(const std::string& key);
  // True when the expiry time is not after now: an entry stored for 0 seconds is never valid.
  static bool isOutTime(double expires);
  static qx::Result<std::string> serialize(const qx::Value& value);
  static std::optional<qx::Value> unserialize(const std::string& bytes);

 private:
  struct Entry {
    bool isFile = false;
    double expires = 0;  // seconds since 1970
    qx::Value value;     // only when !isFile
  };

  // All below: mutex_ is held.
  std::filesystem::path directoryLocked();
  void loadCfgLocked();
  // The index changed: schedules its write.
  void updateCfgLocked();
  void writeCfgLocked();
  bool removeLocked(const std::string& key);
  std::optional<qx::Value> objectForKeyLocked(const std::string& key);
  bool saveObjectLocked(const qx::Value& value, const std::string& key);

  // What a scheduled write reaches the cache through; the destructor empties it, so a write
  // that runs later finds no cache instead of a dead one.
  struct Owner {
    std::mutex mutex;
    QXDataValidCache* cache = nullptr;
  };

  std::shared_ptr<Owner> owner_ = std::make_shared<Owner>();
  std::mutex mutex_;
  bool dirty_ = false;         // the index changed since its last write
  bool writePending_ = false;  // a write is scheduled
  std::unordered_map<std::string, Entry> index_;
  std::optional<std::filesystem::path> directory_;
  std::string cacheUser_;
};
