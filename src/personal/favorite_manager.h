#pragma once
// The user's favourites: bookmarked pages by url in "favorite_page.cfg" and favourite games by
// server game id in "favorite_game.cfg" (each a property list whose root maps the key to the
// stored favourite), each file rewritten whole after every change of its kind. A new entry with
// an existing key replaces the old one.
//
// Threads: any thread (the browser on the main queue, the favourites screen from a background
// queue); mutex_ guards both maps and every write of their files.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "personal/favorite.h"

class QXFavoriteManager {
 public:
  using List = std::vector<QXFavorite>;

  // Created on first use, both files loaded; one per Services (core/services.h).
  static QXFavoriteManager& sharedInstance();

  // Stores a bookmark that has a url.
  void addPage(const QXFavorite& favorite);
  void removePageWithUrl(const std::string& url);  // an empty url changes nothing
  void removeAllPages();
  bool hasPage(const std::string& url) const;
  std::optional<QXFavorite> getPage(const std::string& url) const;
  List getPagesList() const;
  List getPagesSortMutableList() const;  // newest createDate first

  // Stores a game favourite whose download record has a server game id.
  void addGame(const QXFavorite& favorite);
  void removeGameWithServerGameID(const std::string& serverGameID);
  void removeAllGames();
  bool hasGame(const std::string& serverGameID) const;
  std::optional<QXFavorite> getGame(const std::string& serverGameID) const;
  List getGamesList() const;
  List getGamesSortMutableList() const;

  static std::filesystem::path getPageCfgPath();
  static std::filesystem::path getGameCfgPath();

 private:
  using Favorites = std::map<std::string, QXFavorite>;
  QXFavoriteManager();

  static Favorites load(const std::filesystem::path& path);
  static void write(const std::filesystem::path& path, const Favorites& favorites);
  static List sorted(const Favorites& favorites);
  static List listOf(const Favorites& favorites);

  mutable std::mutex mutex_;
  Favorites pages_;  // guarded by mutex_
  Favorites games_;  // guarded by mutex_
};
