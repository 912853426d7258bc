#pragma once
// The game a page names when it asks for a download or shows a game's detail, read from the keys
// pages use, and the download record made from it.

#include <cstdint>
#include <optional>
#include <string>

#include "apps/download_record.h"
#include "base/value.h"
#include "web/page_call.h"

struct QXPageGameInfo {
  std::string identifier;
  std::string name;
  std::string version;
  std::string url;
  std::string iconUrl;
  std::uint64_t size = 0;
  std::optional<std::string> serverGameID;
  std::string description;
  std::string publishUrl;
  std::string webGameUrl;

  // "packageName", "gameName", "versionName", "downUrl", "logoImagePath", "fileSize", "gameId",
  // "description", "publishUrl", "webgameUrl"; numbers are read as their decimal text.
  static QXPageGameInfo fromGameMap(const qx::Map& game);
  // "identifier", "appName", "versionName", "appUrl", "appIconUrl", "size"; no server game id.
  static QXPageGameInfo fromFlatArgs(const QXPageCall& call);
  // A map, or a text holding a JSON map; nothing otherwise.
  static std::optional<qx::Map> gameMapOf(const qx::Value* value);

  // The update engine's record for the identifier when it offers one, else a new record.
  QXDownloadRecordPtr downloadRecord() const;
};
