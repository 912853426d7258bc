/*
 * Reads the catalogue JSON into Game and Category records and answers lookups by linear search.
 * load() reads the whole file and hands its text to parse(). parse() reads the header fields and
 * the categories, then passes each game through parseGame() and validate(). The first invalid game
 * fails the whole load, so a returned catalogue holds only games that have a bundle id, a name and
 * at least one version, with no repeated bundle id or game id.
 */
#include "catalogue.h"

#include <fstream>
#include <set>
#include <sstream>

#include "base/value_json.h"

#ifndef KESTRIX_PORTAL_DATA_DIR
// Can be set at build time; defaultPath() joins it with catalogue.json.
#define KESTRIX_PORTAL_DATA_DIR "portal/data"
#endif

namespace qx::portal {
namespace {

GameVersion parseVersion(const Value& v) {
  return {v["version"].asString(), v["build"].asString(),
          static_cast<std::uint64_t>(v["size"].asInt())};
}

Game parseGame(const Value& v) {
  Game g;
  g.gameId = v["game_id"].asInt();
  g.bundleId = v["bundle_id"].asString();
  g.name = v["name"].asString();
  g.displayName = v["display_name"].asString();
  g.description = v["description"].asString();
  g.categoryId = v["category_id"].asInt();
  g.type = v["type"].asInt();
  g.flags = static_cast<unsigned>(v["flags"].asInt());
  for (const auto& s : v["schemes"].array()) g.schemes.push_back(s.asString());
  g.artwork = v["artwork"].asBool();
  // Any plist value other than exactly "binary" means XML.
  g.binaryPlist = v["plist"].asString() == "binary";
  // This is the one flag read with true as asBool's argument, matching the field's default of
  // true.
  g.listed = v["listed"].asBool(true);
  g.downloads = v["downloads"].asInt();
  for (const auto& version : v["versions"].array()) g.versions.push_back(parseVersion(version));
  return g;
}

// Records each bundle id and game id in sets shared across the parse loop. Because insert's second
// member is false on a repeat, it is the later game with a known id that gets rejected. The checks
// run in order, so a game lacking versions is reported as such even if it also repeats a bundle.
Status validate(const Game& g, std::set<std::string>& bundles, std::set<std::int64_t>& ids) {
  std::string who = "catalogue game " + std::to_string(g.gameId);
  if (g.bundleId.empty() || g.name.empty())
    return Status::error(who + " lacks a bundle id or a name");
  if (g.versions.empty()) return Status::error(who + " has no version");
  if (!bundles.insert(g.bundleId).second) return Status::error(who + " repeats " + g.bundleId);
  if (!ids.insert(g.gameId).second) return Status::error(who + " repeats its game id");
  return Status::ok();
}

}  // namespace

const GameVersion* Game::findVersion(const std::string& version) const {
  for (const auto& v : versions) {
    // The first match wins, and versions are oldest first.
    if (v.version == version) return &v;
  }
  return nullptr;
}

Result<Catalogue> Catalogue::load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::error("cannot read the catalogue " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str());
}

Result<Catalogue> Catalogue::parse(const std::string& json) {
  auto root = parseJson(json);
  if (!root || !root->isMap()) return Status::error("the catalogue is not a JSON object");
  Catalogue c;
  c.updateDate_ = (*root)["update_date"].asInt();
  c.templateVersion_ = (*root)["template_version"].asString();
  c.splashStart_ = (*root)["splash"]["start_time"].asInt();
  c.splashExpire_ = (*root)["splash"]["expire_time"].asInt();
  for (const auto& cat : (*root)["categories"].array()) {
    c.categories_.push_back({cat["id"].asInt(), cat["name"].asString()});
  }
  std::set<std::string> bundles;
  std::set<std::int64_t> ids;
  for (const auto& item : (*root)["games"].array()) {
    Game g = parseGame(item);
    // Stops at the first bad game, so no partial catalogue is ever returned.
    if (auto s = validate(g, bundles, ids); !s) return s;
    c.games_.push_back(std::move(g));
  }
  return c;
}

std::filesystem::path Catalogue::defaultPath() {
  return std::filesystem::path(KESTRIX_PORTAL_DATA_DIR) / "catalogue.json";
}

// validate() keeps bundle ids unique, so at most one game can match.
const Game* Catalogue::findBundle(const std::string& bundleId) const {
  for (const auto& g : games_) {
    if (g.bundleId == bundleId) return &g;
  }
  return nullptr;
}

// validate() keeps game ids unique, so at most one game can match.
const Game* Catalogue::findGameId(std::int64_t gameId) const {
  for (const auto& g : games_) {
    if (g.gameId == gameId) return &g;
  }
  return nullptr;
}

std::string Catalogue::categoryName(std::int64_t id) const {
  for (const auto& c : categories_) {
    if (c.id == id) return c.name;
  }
  // An unknown category id gives an empty name rather than an error; categories are not checked
  // for repeats, so the first match wins.
  return {};
}

}  // namespace qx::portal
