/*
 * Keeps two maps, pages_ keyed by url and games_ keyed by server game id. Both are loaded from
 * their files when the single instance is created. Each add or remove changes a map under mutex_
 * and then rewrites that map's whole file while still holding the lock. Readers get copies, so
 * they can use the lists after the lock is released.
 */
#include "personal/favorite_manager.h"

#include <algorithm>

#include "base/log.h"
#include "core/services.h"
#include "core/stored_list.h"
#include "core/util_file.h"

QXFavoriteManager& QXFavoriteManager::sharedInstance() {
  return *qx::services().shared<QXFavoriteManager>([] { return new QXFavoriteManager(); });
}

// An unreadable or missing file yields an empty map.
QXFavoriteManager::QXFavoriteManager()
    : pages_(load(getPageCfgPath())), games_(load(getGameCfgPath())) {}

std::filesystem::path QXFavoriteManager::getPageCfgPath() {
  return QXUtilFile::dataPath("favorite_page.cfg");
}

std::filesystem::path QXFavoriteManager::getGameCfgPath() {
  return QXUtilFile::dataPath("favorite_game.cfg");
}

// Entries of another version are left out: an empty entry could be neither shown nor removed.
QXFavoriteManager::Favorites QXFavoriteManager::load(const std::filesystem::path& path) {
  Favorites favorites;
  // On failure the map starts empty, and the next change rewrites the file from that empty map.
  auto stored = qx::readStoredValue(path);
  if (!stored) {
    qx::logLine("QXFavoriteManager: " + path.string() +
                " unreadable: " + stored.status().message());
    return favorites;
  }
  for (const auto& [key, value] : stored->map()) {
    // The key comes from the file as stored and is not derived again from the entry; undecodable
    // entries are dropped.
    if (auto favorite = QXFavorite::decode(value)) favorites.emplace(key, std::move(*favorite));
  }
  return favorites;
}

void QXFavoriteManager::write(const std::filesystem::path& path, const Favorites& favorites) {
  qx::Map root;
  for (const auto& [key, favorite] : favorites) root.set(key, favorite.encode());
  // A failed write is only logged, and the in-memory change stays in place.
  if (auto status = qx::writeStoredValue(path, qx::Value(std::move(root))); !status)
    qx::logLine("QXFavoriteManager: cannot write " + path.string() + ": " + status.message());
}

QXFavoriteManager::List QXFavoriteManager::listOf(const Favorites& favorites) {
  List list;
  for (const auto& entry : favorites) list.push_back(entry.second);
  return list;
}

QXFavoriteManager::List QXFavoriteManager::sorted(const Favorites& favorites) {
  List list = listOf(favorites);
  // Descending by seconds; stable_sort keeps key order among equal dates.
  std::stable_sort(list.begin(), list.end(), [](const QXFavorite& a, const QXFavorite& b) {
    return a.createDate.secondsSince1970 > b.createDate.secondsSince1970;
  });
  return list;
}

void QXFavoriteManager::addPage(const QXFavorite& favorite) {
  // A bookmark with a missing or empty url is dropped silently.
  if (!favorite.url || favorite.url->empty()) return;
  std::lock_guard lock(mutex_);
  pages_.insert_or_assign(*favorite.url, favorite);
  write(getPageCfgPath(), pages_);
}

void QXFavoriteManager::removePageWithUrl(const std::string& url) {
  if (url.empty()) return;
  std::lock_guard lock(mutex_);
  // The file is rewritten even when nothing was erased.
  pages_.erase(url);
  write(getPageCfgPath(), pages_);
}

void QXFavoriteManager::removeAllPages() {
  std::lock_guard lock(mutex_);
  pages_.clear();
  write(getPageCfgPath(), pages_);
}

// Goes through getPage, which copies the entry just to test for it.
bool QXFavoriteManager::hasPage(const std::string& url) const { return getPage(url).has_value(); }

std::optional<QXFavorite> QXFavoriteManager::getPage(const std::string& url) const {
  std::lock_guard lock(mutex_);
  auto found = pages_.find(url);
  // An empty url is never found, even if such a key was loaded from the file.
  if (url.empty() || found == pages_.end()) return std::nullopt;
  return found->second;
}

QXFavoriteManager::List QXFavoriteManager::getPagesList() const {
  std::lock_guard lock(mutex_);
  return listOf(pages_);
}

QXFavoriteManager::List QXFavoriteManager::getPagesSortMutableList() const {
  std::lock_guard lock(mutex_);
  return sorted(pages_);
}

void QXFavoriteManager::addGame(const QXFavorite& favorite) {
  // The id is computed before locking; a favourite without a record gives "" and is dropped.
  std::string id = favorite.serverGameID();
  if (id.empty()) return;
  std::lock_guard lock(mutex_);
  games_.insert_or_assign(id, favorite);
  write(getGameCfgPath(), games_);
}

void QXFavoriteManager::removeGameWithServerGameID(const std::string& serverGameID) {
  if (serverGameID.empty()) return;
  std::lock_guard lock(mutex_);
  games_.erase(serverGameID);
  write(getGameCfgPath(), games_);
}

void QXFavoriteManager::removeAllGames() {
  std::lock_guard lock(mutex_);
  games_.clear();
  write(getGameCfgPath(), games_);
}

bool QXFavoriteManager::hasGame(const std::string& serverGameID) const {
  return getGame(serverGameID).has_value();
}

std::optional<QXFavorite> QXFavoriteManager::getGame(const std::string& serverGameID) const {
  std::lock_guard lock(mutex_);
  auto found = games_.find(serverGameID);
  // An empty id never matches, as with pages.
  if (serverGameID.empty() || found == games_.end()) return std::nullopt;
  return found->second;
}

QXFavoriteManager::List QXFavoriteManager::getGamesList() const {
  std::lock_guard lock(mutex_);
  return listOf(games_);
}

QXFavoriteManager::List QXFavoriteManager::getGamesSortMutableList() const {
  std::lock_guard lock(mutex_);
  return sorted(games_);
}
