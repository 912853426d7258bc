/*
 * Asks the portal which installed applications have upgrades and keeps each offer as a download
 * record keyed by bundle identifier. loadUpdateList takes the refresh slot through beginRefresh,
 * lists the installed applications from the installation service and posts them synchronously. On
 * a map answer, applyAnswer replaces the offers and hands each entry's category data to
 * updateToLocal on a background queue. endRefresh then frees the slot and stamps the time only on
 * success. Every read of updates_ returns a copy made under mutex_.
 */
#include "apps/update_engine.h"

#include <cmath>

#include "apps/mobile_installation.h"
#include "base/value_json.h"
#include "core/dispatch_queue.h"
#include "core/services.h"
#include "data/cate_record_dao.h"
#include "net/http/http_request.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"

namespace {

double now() { return qx::platform().clock->wallSeconds(); }

// Portal ids come as texts or numbers.
std::string textOf(const qx::Value& value) {
  // Integers print as decimal. A real with no fraction prints as an integer (42.0 gives "42"), any
  // other real in std::to_string's six-decimal form (1.5 gives "1.500000"), and anything else goes
  // through asString.
  if (value.isInt()) return std::to_string(value.asInt());
  if (value.isReal()) {
    double number = value.asReal();
    return number == std::trunc(number) ? std::to_string(static_cast<std::int64_t>(number))
                                        : std::to_string(number);
  }
  return value.asString();
}

std::optional<std::string> nonEmpty(const qx::Value& value) {
  std::string text = value.asString();
  if (text.empty()) return std::nullopt;
  return text;
}

// The user applications as the installation service lists them (not the registry's copy, which
// may be older), by bundle identifier.
std::map<std::string, qx::Value> browseInstalled() {
  std::map<std::string, qx::Value> apps;
  for (qx::Value& info : QXMobileInstallation::browse()) {
    std::string identifier = info["CFBundleIdentifier"].asString();
    // Entries without an identifier are dropped; when two share one, emplace keeps the first.
    if (!identifier.empty()) apps.emplace(std::move(identifier), std::move(info));
  }
  return apps;
}

std::string requestBody(const std::map<std::string, qx::Value>& installed) {
  qx::Array entries;
  for (const auto& [identifier, info] : installed) {
    const qx::Value* version = info.find("CFBundleShortVersionString");
    entries.push_back(qx::Map{{"pkgName", identifier},
                              {"versionCode", version ? *version : info["CFBundleVersion"]}});
  }
  return qx::toJson(qx::Value(std::move(entries)));
}

// The answer text, or none when the request failed.
std::optional<std::string> postUpdateRequest(const std::string& body) {
  auto request =
      qx::HttpRequest::create(QXZanboUtil::getUrlStr(qx::platform().portal.base + "/update.html"));
  request->setRequestMethod("POST");
  request->setPostBody(qx::Bytes(body.begin(), body.end()));
  request->setShouldCompressRequestBody(true);
  request->setAllowCompressedResponse(true);
  request->startSynchronous();
  if (request->error()) return std::nullopt;
  return request->responseString();
}

std::optional<std::string> displayNameOf(const qx::Value* info) {
  // No info means the application is not in the installed map, so there is no name; an installed
  // application whose three name keys are all empty is named "unknown".
  if (!info) return std::nullopt;
  for (const char* key : {"CFBundleDisplayName", "CFBundleName", "CFBundleExecutable"}) {
    if (auto name = nonEmpty((*info)[key])) return name;
  }
  return std::string("unknown");
}

QXDownloadRecordPtr upgradeRecord(const std::string& identifier, const qx::Value& entry,
                                  const qx::Value* info) {
  auto record = std::make_shared<QXDownloadRecord>();
  const std::string version = entry["versionName"].asString();
  record->identifier.set(identifier);
  record->url.set(entry["appUrl"].stringValue());
  record->iconUrl.set(entry["iconUrl"].stringValue());
  record->versionString.set(entry["versionName"].stringValue());
  record->gameID.set(
      QXDownloadRecord::createGameID(identifier, entry["versionName"].stringValue()));
  if (const qx::Value* gameId = entry.find("gameId")) record->serverGameID.set(textOf(*gameId));
  record->description.set(nonEmpty(entry["description"]).value_or(QXUpdateEngine::kNoDescription));
  record->contentLenth = static_cast<std::uint64_t>(entry["size"].asInt());
  record->displayName.set(displayNameOf(info));
  return record;
}

}  // namespace

QXUpdateEngine& QXUpdateEngine::updateEngine() {
  return *qx::services().shared<QXUpdateEngine>([] { return new QXUpdateEngine(); });
}

bool QXUpdateEngine::beginRefresh() {
  std::lock_guard lock(mutex_);
  // Refused while fewer than kRefreshMinutes whole minutes separate now from the last success:
  // 19.9 minutes truncate to 19 and refuse, 20.0 allows. The absolute value also refuses when the
  // clock went back by less than 20 minutes.
  if (lastRefresh_ && std::abs(std::trunc((now() - *lastRefresh_) / 60)) < kRefreshMinutes)
    return false;
  if (requesting_) return false;
  requesting_ = true;
  return true;
}

void QXUpdateEngine::endRefresh(bool succeeded) {
  std::lock_guard lock(mutex_);
  requesting_ = false;
  // A failure keeps the old stamp, so the next call may try again at once.
  if (succeeded) lastRefresh_ = now();
}

std::vector<QXDownloadRecordPtr> QXUpdateEngine::loadUpdateList() {
  if (!beginRefresh()) return getMutableList();
  const auto installed = browseInstalled();
  auto text = postUpdateRequest(requestBody(installed));
  auto answer = text ? qx::parseJson(*text) : std::nullopt;
  if (!answer || !answer->isMap()) {
    endRefresh(false);
    return getMutableList();
  }
  applyAnswer(answer->map(), installed);
  // Observers hear completion while requesting_ is still set, so a loadUpdateList called from
  // inside them gets the current list without a second request.
  performDelegates([](QXUpdateDelegate& observer) { observer.fetchUpdateListComplete(); });
  endRefresh(true);
  return getMutableList();
}

void QXUpdateEngine::applyAnswer(const qx::Map& answer,
                                 const std::map<std::string, qx::Value>& installed) {
  // An empty answer keeps the previous offers; any other answer replaces them all, so an
  // application no longer offered loses its record.
  if (!answer.empty()) {
    std::lock_guard lock(mutex_);
    updates_.clear();
  }
  for (const auto& [identifier, entry] : answer) {
    // The client's own identifier and non-map entries get no record, no category write and no
    // notification.
    if (QXZanboUtil::isSelfApp(identifier) || !entry.isMap()) continue;
    auto it = installed.find(identifier);
    auto record = upgradeRecord(identifier, entry, it == installed.end() ? nullptr : &it->second);
    {
      std::lock_guard lock(mutex_);
      updates_[identifier] = record;
    }
    // identifier and entry are captured by value, so the database write outlives this loop and
    // runs off the refreshing thread.
    qx::globalQueue(qx::QueuePriority::Background).async([identifier, entry] {
      updateToLocal(identifier, entry);
    });
    performDelegates([&record](QXUpdateDelegate& observer) { observer.fetchUpdate(record); });
  }
}

void QXUpdateEngine::loadUpdateListAsyn() {
  qx::globalQueue(qx::QueuePriority::Background).async([this] { loadUpdateList(); });
}

QXDownloadRecordPtr QXUpdateEngine::getRecordWithIdentifier(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  auto it = updates_.find(identifier);
  return it == updates_.end() ? nullptr : it->second;
}

std::vector<QXDownloadRecordPtr> QXUpdateEngine::getMutableList() const {
  std::lock_guard lock(mutex_);
  std::vector<QXDownloadRecordPtr> records;
  for (const auto& [identifier, record] : updates_) records.push_back(record);
  return records;
}

size_t QXUpdateEngine::getUpdateCount() const {
  std::lock_guard lock(mutex_);
  return updates_.size();
}

void QXUpdateEngine::finishDownloadWithIdentifier(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  updates_.erase(identifier);
}

void QXUpdateEngine::updateToLocal(const std::string& identifier, const qx::Value& entry) {
  if (identifier.empty()) return;
  // All four keys must be present; an entry missing any of them writes nothing.
  for (const char* key : {"categoryId", "category", "gameId", "gameType"}) {
    if (!entry.find(key)) return;
  }
  QXCateRecordDao::sharedCateRecordDao().insertOrUpdateWithRecord(
      {identifier, textOf(entry["categoryId"]), entry["category"].asString(),
       textOf(entry["gameId"]), static_cast<std::int32_t>(entry["gameType"].asInt())});
}
