/*
 * Turns catalogue data into the maps and arrays the portal endpoints return. Version strings are
 * compared part by part, and listed games are filtered and searched case-insensitively. Offers,
 * summaries and details pair a game's versions with their package sizes and absolute file URLs
 * from FileUrls.
 */
#include "answers.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "artwork.h"

namespace qx::portal {
namespace {

// Caps only the names that suggestions returns; searchGames itself returns every match.
constexpr size_t kMaxSuggestions = 10;

std::vector<long long> versionParts(const std::string& v) {
  std::vector<long long> parts;
  size_t start = 0;
  // The loop runs once more after the last dot, when start equals the size, so "1." yields {1, 0}
  // and "" yields {0}.
  while (start <= v.size()) {
    size_t end = v.find('.', start);
    if (end == std::string::npos) end = v.size();
    long long n = 0;
    // A part too large for long long also counts as 0, because from_chars leaves n untouched on
    // overflow.
    std::from_chars(v.data() + start, v.data() + end, n);  // leading digits; 0 when none
    parts.push_back(n);
    start = end + 1;
  }
  return parts;
}

std::string lower(std::string s) {
  // The cast to unsigned char keeps tolower defined for bytes above 127; in the default C locale
  // only ASCII letters change.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

Value upgradeOffer(const AnswerContext& ctx, const Game& game) {
  const auto& v = game.latest();
  return Map{
      {"appUrl", ctx.urls.package(game, v)},
      {"iconUrl", ctx.urls.icon(game)},
      {"versionName", v.version},
      {"gameId", game.gameId},
      {"description", game.description},
      {"size", ctx.packages.size(game, v)},
      {"categoryId", game.categoryId},
      {"category", ctx.catalogue.categoryName(game.categoryId)},
      {"gameType", game.type},
  };
}

}  // namespace

std::string FileUrls::package(const Game& game, const GameVersion& version) const {
  return base + "/files/packages/" + PackageStore::fileName(game, version);
}

std::string FileUrls::icon(const Game& game) const {
  return base + "/files/icons/" + std::to_string(game.gameId) + ".png";
}

std::string FileUrls::screenshot(const Game& game, int index) const {
  return base + "/files/shots/" + std::to_string(game.gameId) + "-" + std::to_string(index) +
         ".png";
}

std::string FileUrls::banner(const Game& game) const {
  return base + "/files/banners/" + std::to_string(game.gameId) + ".png";
}

std::string FileUrls::splash(const std::string& screenSize) const {
  return base + "/files/splash/splash-" + screenSize + ".png";
}

std::string FileUrls::templates(const std::string& version) const {
  return base + "/files/templates/html-" + version + ".zip";
}

int compareVersions(const std::string& a, const std::string& b) {
  auto pa = versionParts(a), pb = versionParts(b);
  // Both part lists are padded with zeros to the same length, so "1.2" equals "1.2.0", and "1.10"
  // is newer than "1.9" because 10 > 9.
  size_t n = std::max(pa.size(), pb.size());
  pa.resize(n, 0);
  pb.resize(n, 0);
  for (size_t i = 0; i < n; ++i) {
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  }
  return 0;
}

std::vector<const Game*> listedGames(const Catalogue& catalogue) {
  std::vector<const Game*> games;
  for (const auto& g : catalogue.games()) {
    if (g.listed) games.push_back(&g);
  }
  return games;
}

Value packageInfo(const AnswerContext& ctx, const std::string& lut) {
  long long since = 0;
  auto [ptr, ec] = std::from_chars(lut.data(), lut.data() + lut.size(), since);
  // lut must be a whole decimal number. "12a", "" or an overflowing value leave current false and
  // send the full list. With updateDate 500, lut "500" gets an empty pkg_info and "499" gets every
  // listed game.
  bool current =
      ec == std::errc() && ptr == lut.data() + lut.size() && since >= ctx.catalogue.updateDate();
  Array info;
  if (!current) {
    for (const Game* g : listedGames(ctx.catalogue)) {
      info.push_back(Map{{"pkg_name", g->bundleId},
                         {"category_id", g->categoryId},
                         {"category", ctx.catalogue.categoryName(g->categoryId)},
                         {"game_id", g->gameId},
                         {"type", g->type}});
    }
  }
  // update_date is sent even when pkg_info is empty.
  return Map{{"update_date", ctx.catalogue.updateDate()}, {"pkg_info", std::move(info)}};
}

Value templateUpgrade(const AnswerContext& ctx, const std::string& clientVersion,
                      const std::string& current) {
  // An empty client version always gets the upgrade. An equal or newer one, such as "2.0" against
  // current "1.9", gets none.
  if (!clientVersion.empty() && compareVersions(clientVersion, current) >= 0) {
    return Map{{"upgrade", false}};
  }
  return Map{{"upgrade", true}, {"url", ctx.urls.templates(current)}};
}

Value splashUpdate(const AnswerContext& ctx, const std::string& screenSize, SplashPeriod period) {
  return Map{{"img_url", ctx.urls.splash(screenSize)},
             {"start_time", period.start},
             {"expire_time", period.expire}};
}

Value clientUpgrade(const AnswerContext& ctx, const std::string& clientBundleId,
                    const std::string& clientVersion) {
  const Game* client = ctx.catalogue.findBundle(clientBundleId);
  // An unknown bundle id, or a version at least the newest, yields an empty map; "1.2.0" against
  // newest "1.2" counts as current.
  if (!client || compareVersions(clientVersion, client->latest().version) >= 0) return Map{};
  const auto& v = client->latest();
  return Map{{"appUrl", ctx.urls.package(*client, v)},
             {"description", client->description},
             {"iconUrl", ctx.urls.icon(*client)},
             {"size", ctx.packages.size(*client, v)},
             {"versionName", v.version}};
}

Value gameFlags(const AnswerContext& ctx, const Value& gameIds) {
  Map flags;
  for (const auto& id : gameIds.array()) {
    // Ids arrive as texts; numbers are accepted too.
    std::string text = id.isString() ? id.asString() : std::to_string(id.asInt());
    long long n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // A text that is not wholly a number, such as "12a" or "", is skipped, and so is an id the
    // catalogue does not know.
    if (ec != std::errc() || ptr != text.data() + text.size()) continue;
    if (const Game* g = ctx.catalogue.findGameId(n))
      flags.set(text, static_cast<std::int64_t>(g->flags));
  }
  return flags;
}

Value updates(const AnswerContext& ctx, const Value& installed) {
  Map offers;
  for (const auto& entry : installed.array()) {
    const Game* g = ctx.catalogue.findBundle(entry["pkgName"].asString());
    // No offer is made when pkgName is unknown or versionCode is not a string, and none when the
    // installed version is equal or newer.
    if (!g || !entry["versionCode"].isString()) continue;
    if (compareVersions(entry["versionCode"].asString(), g->latest().version) < 0) {
      offers.set(g->bundleId, upgradeOffer(ctx, *g));
    }
  }
  return offers;
}

std::vector<const Game*> searchGames(const Catalogue& catalogue, const std::string& keyword) {
  std::vector<const Game*> found;
  if (keyword.empty()) return found;
  // The needle and each game's names are lowered, so "Tet" finds a game named "TETRIS".
  std::string needle = lower(keyword);
  for (const Game* g : listedGames(catalogue)) {
    if (lower(g->displayName).find(needle) != std::string::npos ||
        lower(g->name).find(needle) != std::string::npos) {
      found.push_back(g);
    }
  }
  return found;
}

Value suggestions(const AnswerContext& ctx, const std::string& keyword) {
  Array names;
  for (const Game* g : searchGames(ctx.catalogue, keyword)) {
    // Matches come in catalogue order, so the first ten listed matches are the ones named.
    if (names.size() == kMaxSuggestions) break;
    names.push_back(Map{{"name", g->displayName}});
  }
  return names;
}

Value gameSummary(const AnswerContext& ctx, const Game& game) {
  const auto& v = game.latest();
  return Map{{"game_id", game.gameId},
             {"bundle_id", game.bundleId},
             {"name", game.displayName},
             {"description", game.description},
             {"version", v.version},
             {"build", v.build},
             {"size", ctx.packages.size(game, v)},
             {"url", ctx.urls.package(game, v)},
             {"icon", ctx.urls.icon(game)},
             {"banner", ctx.urls.banner(game)},
             {"category_id", game.categoryId},
             {"category", ctx.catalogue.categoryName(game.categoryId)},
             {"type", game.type},
             {"flags", static_cast<std::int64_t>(game.flags)},
             {"downloads", game.downloads}};
}

Value gameDetails(const AnswerContext& ctx, const Game& game) {
  Value details = gameSummary(ctx, game);
  Array versions;
  // Each version gets its own size and package URL, in the order game.versions holds them, while
  // the summary fields above use latest() only.
  for (const auto& v : game.versions) {
    versions.push_back(Map{{"version", v.version},
                           {"build", v.build},
                           {"size", ctx.packages.size(game, v)},
                           {"url", ctx.urls.package(game, v)}});
  }
  // mutableMap relies on gameSummary always returning a Map.
  details.mutableMap().set("versions", std::move(versions));
  Array schemes;
  for (const auto& s : game.schemes) schemes.emplace_back(s);
  details.mutableMap().set("schemes", std::move(schemes));
  Array screenshots;
  for (int i = 1; i <= kScreenshots; ++i) screenshots.emplace_back(ctx.urls.screenshot(game, i));
  details.mutableMap().set("screenshots", std::move(screenshots));
  return details;
}

}  // namespace qx::portal
