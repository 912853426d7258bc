#pragma once
// Decides which installed applications are games of the portal: for each bundle identifier it
// finds the category record in memory, in its validity cache ("AppsInfo") or in the category
// database, and it asks the portal for the feature flags of the games found.
//
// Threads: reloadAppCate and reloadHasTypes run on the registry's reload thread, the flags
// answer arrives on the main queue, flag cache writes run on the shared background task queue,
// screens read on the main thread. mutex_ guards the two maps; the cache and the database have
// locks of their own.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/cate_record.h"
#include "base/value.h"
#include "data/data_valid_cache.h"
#include "net/http/http_delegate.h"

class QXAppWrapEngine : public qx::HttpRequestDelegate,
                        public std::enable_shared_from_this<QXAppWrapEngine> {
 public:
  static constexpr double kCateFoundSeconds = 2592000;    // 30 days
  static constexpr double kCateNotFoundSeconds = 432000;  // 5 days
  static constexpr double kFlagSeconds = 600;
  static constexpr std::int64_t kFlagsRequestTag = 1;

  // The shared engine; created on first use; one per Services (core/services.h).
  static std::shared_ptr<QXAppWrapEngine> sharedInstance();
  // A separate engine with empty maps over the same cache files (a new process, for tests).
  static std::shared_ptr<QXAppWrapEngine> create();

  // Finds the category record of an installed application: map, found key, not-found key,
  // database (a miss is remembered for 5 days).
  void reloadAppCate(const std::string& identifier);
  // Forgets that the identifier was not found, so the next look-up asks the database again.
  void prepareWrap(const std::string& identifier);
  std::optional<QXCateRecord> getCateRecord(const std::string& identifier) const;
  std::optional<std::string> gameIDWithIdentifier(const std::string& identifier) const;
  std::vector<std::string> getIdentifiers() const;
  // The portal game ids of the records found that have one, in identifier order.
  std::vector<std::string> getGameIDs() const;

  // Fills the flags map from the cache; the ids neither there nor in the map are asked of the
  // portal in one request.
  void reloadHasTypes(const std::vector<std::string>& gameIDs);
  static void reloadAppTypes();
  // Bits: 1 forum, 2 strategy articles, 4 detail page.
  std::optional<std::uint32_t> getHasTypesWithGameID(const std::string& gameID) const;
  // How many reloadHasTypes calls have settled: at once when nothing had to be asked, else when
  // the portal's answer was handled or the request failed. Lets a caller wait for the flags of
  // the games a registry reload found.
  std::uint64_t flagPassesSettled() const { return flagPassesSettled_.load(); }

  void cacheCateFound(const std::string& identifier, const QXCateRecord& record);
  void cacheCateNotFound(const std::string& identifier);
  void cacheFlagsWithGameID(const std::string& gameID, const qx::Value& flags);

  // hashMD5String of the prefix followed by the keyword.
  static std::string createKey(std::string_view prefix, std::string_view keyword);
  static std::string keyForCateFound(std::string_view identifier);
  static std::string keyForCateNotFound(std::string_view identifier);
  static std::string keyForFlagWithGameID(std::string_view gameID);

  void requestFinished(const qx::HttpRequestPtr& request) override;
  void requestFailed(const qx::HttpRequestPtr& request) override;

 private:
  struct Key {};

 public:
  explicit QXAppWrapEngine(Key) {}

 private:
  void requestFlags(const std::vector<std::string>& gameIDs);
  // Puts each game id's flags into the map at once and into the cache on the shared background
  // task queue.
  void storeFlags(const qx::Map& answer);

  mutable std::mutex mutex_;  // guards cates_ and flags_
  std::map<std::string, QXCateRecord> cates_;
  std::map<std::string, qx::Value> flags_;
  QXDataValidCache cache_{"AppsInfo"};
  std::atomic<std::uint64_t> flagPassesSettled_{0};
};
