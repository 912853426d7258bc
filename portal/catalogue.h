#pragma once
// The portal's catalogue: categories and games with their versions, read from a JSON file.
// Immutable after loading, so any thread may read it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"

namespace qx::portal {

// Feature bits of a game, as the client's game menu reads them.
enum GameFlag : unsigned { kHasForum = 1, kHasStrategy = 2, kHasDetailPage = 4 };

struct GameVersion {
  std::string version;     // CFBundleShortVersionString
  std::string build;       // CFBundleVersion
  std::uint64_t size = 0;  // package size in bytes
};

struct Game {
  std::int64_t gameId = 0;
  std::string bundleId;
  std::string name;  // the application's directory and executable name
  std::string displayName;
  std::string description;
  std::int64_t categoryId = 0;
  std::int64_t type = 0;  // 1 online, anything else single-player
  unsigned flags = 0;
  std::vector<std::string> schemes;
  bool artwork = false;
  bool binaryPlist = false;  // Info.plist as a binary property list instead of XML
  bool listed = true;  // false keeps the entry out of pages and package information (the client)
  std::int64_t downloads = 0;
  std::vector<GameVersion> versions;  // oldest first; the last is the current one

  const GameVersion& latest() const { return versions.back(); }
  const GameVersion* findVersion(const std::string& version) const;
};

struct Category {
  std::int64_t id = 0;
  std::string name;
};

class Catalogue {
 public:
  static Result<Catalogue> load(const std::filesystem::path& path);
  static Result<Catalogue> parse(const std::string& json);
  // The catalogue file shipped with the portal's sources.
  static std::filesystem::path defaultPath();

  const std::vector<Game>& games() const { return games_; }
  const std::vector<Category>& categories() const { return categories_; }
  const Game* findBundle(const std::string& bundleId) const;
  const Game* findGameId(std::int64_t gameId) const;
  std::string categoryName(std::int64_t id) const;
  std::int64_t updateDate() const { return updateDate_; }
  const std::string& templateVersion() const { return templateVersion_; }
  std::int64_t splashStart() const { return splashStart_; }
  std::int64_t splashExpire() const { return splashExpire_; }

 private:
  std::vector<Game> games_;
  std::vector<Category> categories_;
  std::int64_t updateDate_ = 0;
  std::string templateVersion_;
  std::int64_t splashStart_ = 0;
  std::int64_t splashExpire_ = 0;
};

}  // namespace qx::portal
