// Favourite pages and games: keys, replacement, order, storage across restarts, and entries of
// another stored version.
#include "personal/favorite_manager.h"

#include <gtest/gtest.h>

#include "core/stored_list.h"
#include "support/sandbox_platform.h"

namespace qx::test {
namespace {

// A page favourite with a null download record. date is seconds since 1970, as the restart test
// reads back through createDate.secondsSince1970.
QXFavorite page(const std::string& url, const std::string& title, double date) {
  return {url, title, Date{date}, nullptr};
}

// A game favourite whose download record carries the server game id that hasGame looks up. Its
// version 1.2 is checked after a restart.
QXFavorite game(const std::string& serverGameID, const std::string& url, double date) {
  auto record = std::make_shared<QXDownloadRecord>();
  record->serverGameID.set(serverGameID);
  record->versionString.set("1.2");
  return {url, "game " + serverGameID, Date{date}, record};
}

std::vector<std::string> titles(const QXFavoriteManager::List& list) {
  std::vector<std::string> out;
  // An untitled favourite shows as an empty string.
  for (const auto& favorite : list) out.push_back(favorite.title.value_or(""));
  return out;
}

QXFavoriteManager& favorites() { return QXFavoriteManager::sharedInstance(); }

TEST(FavoriteManagerTest, KeysReplaceAndSortNewestFirst) {
  SandboxPlatform sandbox;
  // Trace: A(10) and B(20) are added, then A2(30) replaces A under the same URL and the empty URL
  // is dropped. Newest first gives A2, then B.
  favorites().addPage(page("http://a", "A", 10));
  favorites().addPage(page("http://b", "B", 20));
  favorites().addPage(page("http://a", "A2", 30));
  favorites().addPage(page("", "no url", 40));
  EXPECT_EQ(titles(favorites().getPagesSortMutableList()), (std::vector<std::string>{"A2", "B"}));

  // Games are keyed by server game id, not URL, so the empty id is not stored and a lookup by URL
  // finds nothing.
  favorites().addGame(game("7", "http://a", 5));
  favorites().addGame(game("", "http://c", 6));
  EXPECT_TRUE(favorites().hasGame("7"));
  EXPECT_FALSE(favorites().hasGame("http://a"));
  EXPECT_EQ(favorites().getGamesList().size(), 1u);
  EXPECT_TRUE(favorites().hasPage("http://a")) << "a bookmark is independent of a game";

  // Removing the empty URL must leave the stored page file untouched, so its write time does not
  // move.
  auto before = std::filesystem::last_write_time(QXFavoriteManager::getPageCfgPath());
  favorites().removePageWithUrl("");
  EXPECT_EQ(std::filesystem::last_write_time(QXFavoriteManager::getPageCfgPath()), before);
  favorites().removePageWithUrl("http://b");
  EXPECT_FALSE(favorites().hasPage("http://b"));
}

TEST(FavoriteManagerTest, RestartKeepsBothSetsAndSkipsOtherVersions) {
  SandboxPlatform sandbox;
  favorites().addPage(page("http://a", "A", 10));
  favorites().addGame(game("7", "http://g", 11));
  // An entry written by another version of the client sits beside them.
  auto stored = readStoredValue(QXFavoriteManager::getGameCfgPath());
  ASSERT_TRUE(stored);
  Map games = stored->map();
  // Entry 8 is written straight into the stored game map with CUR_VERSION 2, and after the restart
  // it must not be loaded.
  games.set("8", Map{{"CUR_VERSION", 2}, {"url", "http://old"}});
  ASSERT_TRUE(writeStoredValue(QXFavoriteManager::getGameCfgPath(), games));

  // From here on, lookups read back what was stored before restarted was built.
  Services restarted;
  auto page = favorites().getPage("http://a");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title, "A");
  EXPECT_EQ(page->createDate.secondsSince1970, 10);
  auto kept = favorites().getGame("7");
  ASSERT_TRUE(kept && kept->downloadRecord);
  EXPECT_EQ(kept->downloadRecord->versionString.get(), "1.2");
  EXPECT_FALSE(favorites().hasGame("8"));
  EXPECT_EQ(favorites().getGamesList().size(), 1u);
}

}  // namespace
}  // namespace qx::test
