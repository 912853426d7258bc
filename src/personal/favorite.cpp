/*
 * Converts a favourite to and from its stored map, which is tagged with kCurrentVersion so that
 * entries of another version are rejected.
 */
#include "personal/favorite.h"

#include "core/stored_list.h"

std::string QXFavorite::serverGameID() const {
  // Without a record, or with a record that has no id, the result is "".
  return downloadRecord ? downloadRecord->serverGameID.get().value_or("") : "";
}

qx::Map QXFavorite::encode() const {
  qx::Map stored;
  stored.set(qx::kCurVersionKey, kCurrentVersion);
  if (url) stored.set("url", *url);
  if (title) stored.set("title", *title);
  stored.set("createDate", createDate);
  if (downloadRecord) stored.set("m_DownloadRecord", downloadRecord->encode());
  return stored;
}

std::optional<QXFavorite> QXFavorite::decode(const qx::Value& stored) {
  const qx::Value* version = stored.find(qx::kCurVersionKey);
  // A missing version, or one that does not read as an int, yields -1 and the entry is rejected.
  if (!version || version->asInt(-1) != kCurrentVersion) return std::nullopt;
  QXFavorite favorite;
  favorite.url = stored["url"].stringValue();
  favorite.title = stored["title"].stringValue();
  favorite.createDate = stored["createDate"].date();
  // A record that is not a map leaves downloadRecord empty.
  if (const qx::Value* record = stored.find("m_DownloadRecord"); record && record->isMap())
    favorite.downloadRecord = QXDownloadRecord::decode(record->map());
  return favorite;
}
