/*
 * Turns a download record into a flat qx::Map and back, and derives state flags from the record's
 * byte counts and its current request. Two constant tables pair each stored key with a member
 * pointer. This lets encode(), isStoredAs() and decode() walk the same keys in the same order: the
 * version key first, then the nine texts, then the two lengths. isStoredAs() depends on that
 * shared order to compare a stored map entry by entry without building a new one.
 */
#include "apps/download_record.h"

#include <array>
#include <utility>

#include "net/http/http_request.h"

namespace {

using TextMember = QXDownloadRecord::Text QXDownloadRecord::*;
using LengthMember = std::atomic<std::uint64_t> QXDownloadRecord::*;

// The stored keys, in the order they are written.
constexpr std::array<std::pair<const char*, TextMember>, 9> kStoredTexts{{
    {"gameID", &QXDownloadRecord::gameID},
    {"serverGameID", &QXDownloadRecord::serverGameID},
    {"identifier", &QXDownloadRecord::identifier},
    {"url", &QXDownloadRecord::url},
    {"displayName", &QXDownloadRecord::displayName},
    {"tempPath", &QXDownloadRecord::tempPath},
    {"downloadPath", &QXDownloadRecord::downloadPath},
    {"iconUrl", &QXDownloadRecord::iconUrl},
    {"versionString", &QXDownloadRecord::versionString},
}};
// Lengths come after every text, and encode() writes them even when they are 0.
constexpr std::array<std::pair<const char*, LengthMember>, 2> kStoredLengths{{
    {"contentLenth", &QXDownloadRecord::contentLenth},
    {"tempLenth", &QXDownloadRecord::tempLenth},
}};
// Written first; decode() ignores every other key unless this one holds exactly kCurrentVersion as
// an int.
constexpr const char* kVersionKey = "CUR_VERSION";

}  // namespace

std::optional<std::string> QXDownloadRecord::createGameID(
    const std::optional<std::string>& identifier, const std::optional<std::string>& version) {
  // Examples: identifier "a.b" with version "1.2" gives "a.b_1.2"; with no version it gives "a.b";
  // with no identifier it gives nothing, whatever the version.
  if (!identifier) return std::nullopt;
  if (!version) return identifier;
  return *identifier + "_" + *version;
}

bool QXDownloadRecord::isDownloadFinish() const {
  std::uint64_t total = contentLenth.load();
  // A total of 0 means the length is unknown, so the record never counts as finished. Total 500
  // with 500 on disk gives true; with 499 on disk it gives false.
  return total != 0 && tempLenth.load() >= total;
}

qx::Map QXDownloadRecord::encode() const {
  qx::Map stored;
  stored.reserve(1 + kStoredTexts.size() + kStoredLengths.size());
  // The stored keys are distinct.
  stored.append(kVersionKey, kCurrentVersion);
  for (const auto& [key, member] : kStoredTexts)
    if (auto text = (this->*member).get()) stored.append(key, std::move(*text));
  for (const auto& [key, member] : kStoredLengths) stored.append(key, (this->*member).load());
  return stored;
}

bool QXDownloadRecord::isStoredAs(const qx::Map& stored) const {
  // Walks the entries in the order encode() writes them.
  auto entry = stored.begin();
  // Consumes the current entry only when its key matches and its value passes the test. On any
  // mismatch the iterator stays put and the caller returns false.
  auto takes = [&](std::string_view key, const auto& matches) {
    if (entry == stored.end() || entry->first != key || !matches(entry->second)) return false;
    ++entry;
    return true;
  };
  if (!takes(kVersionKey, [](const qx::Value& v) { return v == qx::Value(kCurrentVersion); }))
    return false;
  for (const auto& [key, member] : kStoredTexts) {
    // An absent text must have no entry, so it consumes nothing. A present text must be the next
    // entry, and that entry must be a string equal to it.
    const bool same = (this->*member).with([&, key = key](const std::optional<std::string>& text) {
      return !text ||
             takes(key, [&](const qx::Value& v) { return v.isString() && v.text() == *text; });
    });
    if (!same) return false;
  }
  for (const auto& [key, member] : kStoredLengths) {
    // Built the same way encode() stores the length, so the two can be compared as values.
    const qx::Value length((this->*member).load());
    if (!takes(key, [&](const qx::Value& v) { return v == length; })) return false;
  }
  // Entries left over after the last length mean the stored map holds more than encode() would
  // write.
  return entry == stored.end();
}

std::shared_ptr<QXDownloadRecord> QXDownloadRecord::decode(const qx::Map& stored) {
  auto record = std::make_shared<QXDownloadRecord>();
  const qx::Value* version = stored.find(kVersionKey);
  // A missing or different version gives an empty record, not null. Callers must check fields such
  // as gameID themselves.
  if (!version || !version->isInt() || version->asInt() != kCurrentVersion) return record;
  for (const auto& [key, member] : kStoredTexts)
    if (const qx::Value* text = stored.find(key)) (record.get()->*member).set(text->stringValue());
  for (const auto& [key, member] : kStoredLengths)
    if (const qx::Value* length = stored.find(key))
      (record.get()->*member).store(static_cast<std::uint64_t>(length->asInt()));
  return record;
}

bool QXDownloadRecord::isExecuting() const {
  // The request is read once into a local, so every check applies to the same request even if
  // another thread replaces it.
  auto current = request.get();
  return current && current->isExecuting();
}

bool QXDownloadRecord::isRequesting() const {
  auto current = request.get();
  return current && !current->isCancelled() && !current->isFinished();
}

bool QXDownloadRecord::isWaiting() const {
  auto current = request.get();
  // Differs from isRequesting() only by also requiring that the request is not running yet.
  return current && !current->isCancelled() && !current->isFinished() && !current->isExecuting();
}
