// Page operations on values (the page cache, the session map), notices, statistics and the screen.

#include <map>

#include "core/services.h"
#include "data/data_valid_cache.h"
#include "data/image_cache.h"
#include "net/zanbo_util.h"
#include "stats/log_collect.h"
#include "web/api_bridge.h"
#include "web/api_bridge_manager.h"
#include "web/browser.h"
#include "web/page_operations.h"

namespace qx::page {
namespace {

// The page value map: in memory only, one per Services; touched only on the main queue.
struct SessionMap {
  // Values are kept by the page's key text and stay until this map is gone.
  std::map<std::string, Value> values;
};

// The map is created lazily on the first call, and every session read and write goes through this
// one map.
std::map<std::string, Value>& sessionMap() {
  return services().shared<SessionMap>([] { return new SessionMap(); })->values;
}

// The prefix keeps page-set keys in their own namespace of the shared data cache.
std::string pageCacheKey(const std::string& key) {
  return QXApiBridgeManager::kPageCachePrefix + key;
}

}  // namespace

// An empty key or a missing value is ignored. A missing "seconds" argument passes a lifetime of 0,
// whose meaning is left to setCacheAuto.
void setCacheString(const QXPageCall& call) {
  auto key = call.text("key");
  const Value* value = call.arg("value");
  if (key.empty() || !value) return;
  QXDataValidCache::defaultCache().setCacheAuto(
      pageCacheKey(key), *value, call.arg("seconds") ? call.arg("seconds")->asReal() : 0);
}

// Only string values are sent back. An empty key, an unknown key or a non-string entry makes no
// callback at all.
void getCacheString(const QXPageCall& call) {
  auto key = call.text("key");
  if (key.empty()) return;
  auto value = QXDataValidCache::defaultCache().getCache(pageCacheKey(key));
  if (value && value->isString()) QXApiBridge::callbackJSWithCallbackId(call, *value);
}

// A null value is dropped rather than stored, so it cannot clear an existing entry. The stored
// value need not be a string.
void setSessionString(const QXPageCall& call) {
  auto key = call.text("key");
  const Value* value = call.arg("value");
  if (!key.empty() && value && !value->isNull()) sessionMap()[key] = *value;
}

// An unknown key leaves the page without a callback.
void getSessionString(const QXPageCall& call) {
  auto found = sessionMap().find(call.text("key"));
  if (found != sessionMap().end()) QXApiBridge::callbackJSWithCallbackId(call, found->second);
}

// The answer is a file URL with a trailing slash, so a page can append a file name directly.
void getImgCacheDir(const QXPageCall& call) {
  auto dir = QXImageCache::sharedInstance().cacheDirectory();
  QXApiBridge::callbackJSWithCallbackId(call, Value("file://" + dir.string() + "/"));
}

void showMessage(const QXPageCall& call) {
  auto text = call.text("msg");
  if (!text.empty()) QXZanboUtil::notifyStatusBar(text);
}

void setNavigationTitle(const QXPageCall& call) {
  QXBrowser::sharedInstance().setNavagationTitle(call.text("navigationTitle"));
}

// The key text is cleaned first; if nothing is left, no log is added.
void addStat(const QXPageCall& call) {
  auto record = QXApiBridgeManager::cleanStatText(call.text("key"));
  if (!record.empty()) QXLogCollect::addLogWithKey(record);
}

}  // namespace qx::page
