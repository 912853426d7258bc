/*
 * Classifies installed applications and fetches feature flags for the games among them.
 * reloadAppCate fills cates_ from the validity cache or the category database, and caches both
 * hits and misses. getGameIDs then feeds reloadHasTypes, which fills flags_ from the cache and
 * asks the portal for the rest in one POST. Both maps sit under mutex_, and flagPassesSettled_
 * counts each flag pass once it ends.
 */
#include "apps/app_wrap_engine.h"

#include <charconv>

#include "base/log.h"
#include "base/string_extension.h"
#include "base/value_json.h"
#include "core/services.h"
#include "core/task_queue.h"
#include "data/cate_record_dao.h"
#include "net/http/http_request.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"

namespace {

constexpr const char* kFoundPrefix = "AppFoundCateCacheKeyPre_";
constexpr const char* kNotFoundPrefix = "AppNotFoundCateCacheKeyPre_";
constexpr const char* kFlagPrefix = "AppFlagCacheKeyPre_";

// Flags come as numbers; a numeric text is read too.
std::optional<std::uint32_t> flagBits(const qx::Value& value) {
  // A number is cast to 32 bits, and text must be entirely decimal digits: "6" gives 6, while
  // "6a", "" or "-1" give none.
  if (value.isNumber()) return static_cast<std::uint32_t>(value.asInt());
  const std::string text = value.asString();
  std::uint32_t bits = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bits);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return bits;
}

}  // namespace

std::shared_ptr<QXAppWrapEngine> QXAppWrapEngine::sharedInstance() {
  return qx::services().shared<QXAppWrapEngine>(create);
}

std::shared_ptr<QXAppWrapEngine> QXAppWrapEngine::create() {
  return std::make_shared<QXAppWrapEngine>(Key{});
}

// The prefix keeps the three key kinds apart, so one identifier hashes to different found,
// not-found and flag keys.
std::string QXAppWrapEngine::createKey(std::string_view prefix, std::string_view keyword) {
  return qx::hashMD5String(std::string(prefix) + std::string(keyword));
}

std::string QXAppWrapEngine::keyForCateFound(std::string_view identifier) {
  return createKey(kFoundPrefix, identifier);
}

std::string QXAppWrapEngine::keyForCateNotFound(std::string_view identifier) {
  return createKey(kNotFoundPrefix, identifier);
}

std::string QXAppWrapEngine::keyForFlagWithGameID(std::string_view gameID) {
  return createKey(kFlagPrefix, gameID);
}

// The sources are checked from cheapest to dearest, and the first answer returns. The lock is
// dropped while the cache and the database are read, so two threads may both query; emplace then
// keeps whichever record arrived first.
void QXAppWrapEngine::reloadAppCate(const std::string& identifier) {
  {
    std::lock_guard lock(mutex_);
    if (cates_.count(identifier)) return;
  }
  if (auto cached = cache_.getCache(keyForCateFound(identifier))) {
    // An entry of another coding version decodes to none and falls through to the not-found key
    // and the database, whose answer rewrites the found key.
    if (auto record = QXCateRecord::decode(*cached)) {
      std::lock_guard lock(mutex_);
      cates_.emplace(identifier, *record);
      return;
    }
  }
  // A remembered miss ends the look-up without touching the map, so the identifier stays
  // unclassified until the entry expires or prepareWrap removes it.
  if (cache_.getCache(keyForCateNotFound(identifier))) return;
  auto found = QXCateRecordDao::sharedCateRecordDao().findCateRecord(identifier);
  // A failed query is no answer: nothing is cached, so the next reload asks again.
  if (!found) {
    qx::logLine("classification of " + identifier + " deferred: " + found.status().message());
    return;
  }
  // A successful query with no row means the identifier is not a game, and that is remembered as a
  // miss for 5 days.
  if (const auto& row = *found) {
    QXCateRecord record(*row);
    {
      std::lock_guard lock(mutex_);
      cates_.emplace(identifier, record);
    }
    cacheCateFound(identifier, record);
  } else {
    cacheCateNotFound(identifier);
  }
}

void QXAppWrapEngine::prepareWrap(const std::string& identifier) {
  cache_.deleteCache(keyForCateNotFound(identifier));
}

std::optional<QXCateRecord> QXAppWrapEngine::getCateRecord(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  auto it = cates_.find(identifier);
  if (it == cates_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> QXAppWrapEngine::gameIDWithIdentifier(
    const std::string& identifier) const {
  auto record = getCateRecord(identifier);
  if (!record) return std::nullopt;
  return record->appID;
}

std::vector<std::string> QXAppWrapEngine::getIdentifiers() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> identifiers;
  for (const auto& [identifier, record] : cates_) identifiers.push_back(identifier);
  return identifiers;
}

std::vector<std::string> QXAppWrapEngine::getGameIDs() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [identifier, record] : cates_) {
    if (!record.appID.empty()) ids.push_back(record.appID);
  }
  return ids;
}

// Example: ids a, b and c, where a is in the map, b is only in the cache and c is in neither. b is
// copied into the map, one request asks for c, and the pass counts when that request ends.
void QXAppWrapEngine::reloadHasTypes(const std::vector<std::string>& gameIDs) {
  std::vector<std::string> missing;
  for (const auto& id : gameIDs) {
    {
      std::lock_guard lock(mutex_);
      if (flags_.count(id)) continue;
    }
    if (auto cached = cache_.getCache(keyForFlagWithGameID(id))) {
      std::lock_guard lock(mutex_);
      flags_.emplace(id, *cached);
    } else {
      missing.push_back(id);
    }
  }
  if (missing.empty())
    ++flagPassesSettled_;
  else
    requestFlags(missing);
}

// With no game ids nothing is requested and no pass is counted.
void QXAppWrapEngine::reloadAppTypes() {
  auto engine = sharedInstance();
  auto ids = engine->getGameIDs();
  if (!ids.empty()) engine->reloadHasTypes(ids);
}

// The body is the JSON array of the ids, and the tag lets the delegate callbacks ignore other
// requests. shared_from_this needs an engine owned by a shared_ptr, as create and sharedInstance
// make it.
void QXAppWrapEngine::requestFlags(const std::vector<std::string>& gameIDs) {
  qx::Array body(gameIDs.begin(), gameIDs.end());
  const std::string json = qx::toJson(qx::Value(std::move(body)));
  auto request = qx::HttpRequest::create(
      QXZanboUtil::getUrlStr(qx::platform().portal.base + "/getgameinfo.html"));
  request->setRequestMethod("POST");
  request->setPostBody(qx::Bytes(json.begin(), json.end()));
  request->setShouldCompressRequestBody(true);
  request->setAllowCompressedResponse(true);
  request->setTag(kFlagsRequestTag);
  request->setDelegate(shared_from_this());
  request->startAsynchronous();
}

void QXAppWrapEngine::requestFinished(const qx::HttpRequestPtr& request) {
  if (request->tag() != kFlagsRequestTag) return;
  // An answer that is not a JSON map stores nothing, yet the pass still counts as settled.
  auto answer = qx::parseJson(request->responseString());
  if (answer && answer->isMap()) storeFlags(answer->map());
  ++flagPassesSettled_;
}

void QXAppWrapEngine::requestFailed(const qx::HttpRequestPtr& request) {
  if (request->tag() == kFlagsRequestTag) ++flagPassesSettled_;
}

// reloadHasTypes fills the map with emplace, but here the answer overwrites any flags already
// held. Each background write holds a shared pointer to the engine, which keeps it alive until the
// write runs.
void QXAppWrapEngine::storeFlags(const qx::Map& answer) {
  for (const auto& [gameID, flags] : answer) {
    {
      std::lock_guard lock(mutex_);
      flags_[gameID] = flags;
    }
    QXTaskQueue::sharedInstance().background(
        [self = shared_from_this(), gameID, flags] { self->cacheFlagsWithGameID(gameID, flags); });
  }
}

// None when the game has no flags yet, or when they are neither a number nor a whole decimal text.
std::optional<std::uint32_t> QXAppWrapEngine::getHasTypesWithGameID(
    const std::string& gameID) const {
  std::lock_guard lock(mutex_);
  auto it = flags_.find(gameID);
  if (it == flags_.end()) return std::nullopt;
  return flagBits(it->second);
}

void QXAppWrapEngine::cacheCateFound(const std::string& identifier, const QXCateRecord& record) {
  cache_.setCache(keyForCateFound(identifier), record.encode(), kCateFoundSeconds);
}

void QXAppWrapEngine::cacheCateNotFound(const std::string& identifier) {
  cache_.setCache(keyForCateNotFound(identifier), qx::Value(""), kCateNotFoundSeconds);
}

void QXAppWrapEngine::cacheFlagsWithGameID(const std::string& gameID, const qx::Value& flags) {
  cache_.setCache(keyForFlagWithGameID(gameID), flags, kFlagSeconds);
}
