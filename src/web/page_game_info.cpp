/*
 * Reads the game a page names, either from a nested game map or from flat call arguments, and
 * turns it into a download record, preferring the one the update engine already offers.
 */
#include "web/page_game_info.h"

#include "apps/app_mgr_core.h"
#include "apps/update_engine.h"
#include "base/value_json.h"

namespace {

std::uint64_t sizeOf(const qx::Value* value) {
  if (!value) return 0;
  if (value->isNumber())
    return value->asReal() > 0 ? static_cast<std::uint64_t>(value->asReal()) : 0;
  return std::strtoull(value->asString().c_str(), nullptr, 10);
}

}  // namespace

QXPageGameInfo QXPageGameInfo::fromGameMap(const qx::Map& game) {
  QXPageGameInfo info;
  info.identifier = pageText(game.find("packageName"));
  info.name = pageText(game.find("gameName"));
  info.version = pageText(game.find("versionName"));
  info.url = pageText(game.find("downUrl"));
  info.iconUrl = pageText(game.find("logoImagePath"));
  info.size = sizeOf(game.find("fileSize"));
  // serverGameID stays unset when the key is absent, but a present value that is neither text nor
  // a number yields an empty string.
  if (game.find("gameId")) info.serverGameID = pageText(game.find("gameId"));
  info.description = pageText(game.find("description"));
  info.publishUrl = pageText(game.find("publishUrl"));
  info.webGameUrl = pageText(game.find("webgameUrl"));
  return info;
}

QXPageGameInfo QXPageGameInfo::fromFlatArgs(const QXPageCall& call) {
  QXPageGameInfo info;
  info.identifier = call.text("identifier");
  info.name = call.text("appName");
  info.version = call.text("versionName");
  info.url = call.text("appUrl");
  info.iconUrl = call.text("appIconUrl");
  info.size = sizeOf(call.arg("size"));
  return info;
}

std::optional<qx::Map> QXPageGameInfo::gameMapOf(const qx::Value* value) {
  if (!value) return std::nullopt;
  if (value->isMap()) return value->map();
  if (!value->isString()) return std::nullopt;
  auto parsed = qx::parseJson(value->asString());
  if (!parsed || !parsed->isMap()) return std::nullopt;
  return parsed->map();
}

QXDownloadRecordPtr QXPageGameInfo::downloadRecord() const {
  if (auto offered = QXAppMgrCore::updateEngine().getRecordWithIdentifier(identifier))
    return offered;
  auto record = std::make_shared<QXDownloadRecord>();
  record->url.set(url);
  record->displayName.set(name);
  record->identifier.set(identifier);
  // The game id is built from identifier and version, the same pair gameIDOf uses in the package
  // operations.
  record->gameID.set(QXDownloadRecord::createGameID(identifier, version));
  record->serverGameID.set(serverGameID);
  record->iconUrl.set(iconUrl);
  record->versionString.set(version);
  record->contentLenth = size;
  return record;
}
