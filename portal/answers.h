#pragma once
// The JSON answers of the portal's protocol endpoints, built from the catalogue. Pure functions:
// the server parses requests and passes what they carry.

#include <cstdint>
#include <string>
#include <vector>

#include "base/value.h"
#include "catalogue.h"
#include "package_store.h"

namespace qx::portal {

// Where the portal's files are; every URL is absolute so that clients can fetch it as given.
struct FileUrls {
  std::string base;  // "http://127.0.0.1:PORT"
  std::string package(const Game& game, const GameVersion& version) const;
  std::string icon(const Game& game) const;
  std::string screenshot(const Game& game, int index) const;  // 1 to kScreenshots
  std::string banner(const Game& game) const;
  std::string splash(const std::string& screenSize) const;
  std::string templates(const std::string& version) const;
};

// Component-wise numeric comparison; missing components count as 0 ("1.2" == "1.2.0").
int compareVersions(const std::string& a, const std::string& b);

struct SplashPeriod {
  std::int64_t start = 0;
  std::int64_t expire = 0;
};

// Everything an answer needs besides its own arguments.
struct AnswerContext {
  const Catalogue& catalogue;
  const PackageStore& packages;
  FileUrls urls;
};

// "/getpkginfo.html": every listed game when `lut` is older than the catalogue's date (or not a
// number), none otherwise.
Value packageInfo(const AnswerContext& ctx, const std::string& lut);
// "/upgrade_templates.html": an upgrade when the client's version is older than `current`.
Value templateUpgrade(const AnswerContext& ctx, const std::string& clientVersion,
                      const std::string& current);
// "/tpl/ios/tclient/evolution/other/splashupdate.html".
Value splashUpdate(const AnswerContext& ctx, const std::string& screenSize, SplashPeriod period);
// "/upgrade.html": the offer of the client's newest version, or {} when `clientVersion` is current.
Value clientUpgrade(const AnswerContext& ctx, const std::string& clientBundleId,
                    const std::string& clientVersion);
// "/getgameinfo.html": game id -> feature flags for the known ids of the list.
Value gameFlags(const AnswerContext& ctx, const Value& gameIds);
// "/update.html": bundle id -> upgrade offer for each entry whose version is older than the
// catalogue's newest.
Value updates(const AnswerContext& ctx, const Value& installed);
// "/autocomplete.html": [{"name": ...}] of the first games searchGames finds.
Value suggestions(const AnswerContext& ctx, const std::string& keyword);

// Page data: one game's summary (what a page needs to start its download) and details.
Value gameSummary(const AnswerContext& ctx, const Game& game);
Value gameDetails(const AnswerContext& ctx, const Game& game);
std::vector<const Game*> listedGames(const Catalogue& catalogue);
// Listed games whose display or directory name contains the keyword (ASCII case-insensitive);
// none for an empty keyword.
std::vector<const Game*> searchGames(const Catalogue& catalogue, const std::string& keyword);

}  // namespace qx::portal
