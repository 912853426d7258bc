#pragma once
// One favourite: a bookmarked page (keyed by its url) or a favourite game (a game-detail page with
// the download record of its game, keyed by the record's serverGameID).
//
// Threads: a value; copies go between threads freely (the download record is shared).
#include <cstdint>
#include <optional>
#include <string>

#include "apps/download_record.h"
#include "base/value.h"

struct QXFavorite {
  // The stored form's version; entries of any other version are skipped when loading.
  static constexpr std::int64_t kCurrentVersion = 1;
  static constexpr const char* kUntitled = "未知标题";

  std::optional<std::string> url;
  std::optional<std::string> title;
  qx::Date createDate;
  QXDownloadRecordPtr downloadRecord;  // games only

  // The server game id of a game favourite; "" for a bookmark.
  std::string serverGameID() const;

  qx::Map encode() const;
  // None for an entry of another version or one that is no map.
  static std::optional<QXFavorite> decode(const qx::Value& stored);
};
