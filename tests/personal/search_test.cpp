// Search history rules and portal suggestions: cached under the keyword they were asked for.
#include <gtest/gtest.h>

#include <set>

#include "core/stored_list.h"
#include "personal/search_history_manager.h"
#include "personal/search_manager.h"
#include "support/portal_fixture.h"
#include "support/sandbox_platform.h"

namespace qx::test {
namespace {

using Words = std::vector<std::string>;

QXSearchHistoryManager& history() { return QXSearchHistoryManager::sharedSearchHistoryManager(); }

TEST(SearchHistoryTest, MostRecentFirstOneEntryPerWordAndStored) {
  SandboxPlatform sandbox;
  // Re-adding a word moves it to the front without a second copy. Words differing only in case are
  // kept apart, and an empty word is ignored.
  struct Case {
    Words added;
    Words expected;
  } cases[] = {
      {{"a", "b", "a"}, {"a", "b"}},
      {{"Moon", "moon"}, {"moon", "Moon"}},
      {{"a", "", "b"}, {"b", "a"}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty history so its expectations do not mix.
    history().chearAllHistory();
    for (const auto& word : c.added) history().addSearchWord(word);
    EXPECT_EQ(history().getSearchList(), c.expected);
    auto stored = readStoredValue(QXSearchHistoryManager::getSearchHistoryCfgPath());
    ASSERT_TRUE(stored);
    // The stored array must hold exactly as many words as the list in memory.
    EXPECT_EQ(stored->array().size(), c.expected.size());
  }
}

TEST(SearchHistoryTest, KeepsAtMost501DroppingTheOldest) {
  SandboxPlatform sandbox;
  // 501 words w0..w500 plus "new" make 502. The oldest, w0, is dropped, leaving new followed by
  // w500 down to w1, which matches a kMaxEntries of 501.
  for (int i = 0; i < 501; ++i) history().addSearchWord("w" + std::to_string(i));
  history().addSearchWord("new");
  auto list = history().getSearchList();
  ASSERT_EQ(list.size(), QXSearchHistoryManager::kMaxEntries);
  EXPECT_EQ(list.front(), "new");
  EXPECT_EQ(list.back(), "w1");
  // The trimmed list must survive a restart unchanged.
  Services restarted;
  EXPECT_EQ(history().getSearchList(), list);
}

TEST(SearchManagerTest, AnswersAreCachedUnderTheKeywordTheyWereAskedFor) {
  PortalFixture portal;
  SandboxPlatform sandbox({.portal = portal.baseUrl()});
  auto manager = QXSearchManager::create();
  std::vector<std::pair<std::string, Words>> answers;
  manager->setDelegate([&](const std::string& keyword, const Words& result) {
    answers.emplace_back(keyword, result);
  });
  // Two requests overlap: the first answer must not be filed under the newer keyword.
  manager->searchFromKeyword("月");
  // Both searches go out before either answer returns, so each answer must be filed under the
  // keyword of its own request.
  manager->searchFromKeyword("zzzz-nothing");
  ASSERT_TRUE(sandbox.runUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(manager->searchFromKeywordFromCache("月"), Words{"月刃"});
  EXPECT_EQ(manager->searchFromKeywordFromCache("zzzz-nothing"), std::nullopt)
      << "an empty answer is cached but never served";
  std::multiset<std::string> asked;  // the two requests may reach the portal in either order
  for (const auto& request : portal->inbox().requests()) {
    if (request.path == "/autocomplete.html") asked.insert(request.param("kwd").value_or(""));
  }
  EXPECT_EQ(asked, (std::multiset<std::string>{"月", "zzzz-nothing"}));
  // flushMemory drops the cached answers, so the cache misses afterwards.
  manager->flushMemory();
  EXPECT_EQ(manager->searchFromKeywordFromCache("月"), std::nullopt);
}

TEST(SearchManagerTest, ParsesOnlyNamedMapsOfAList) {
  // Only a top-level JSON array is read, and within it only maps that have a name. Other elements
  // are skipped, and a top-level map or text that is not JSON gives an empty list.
  struct Case {
    std::string json;
    Words expected;
  } cases[] = {
      {R"([{"name":"a"},{"x":1},"b",{"name":"c"}])", {"a", "c"}},
      {R"({"name":"a"})", {}},
      {"[]", {}},
      {"not json", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QXSearchManager::parseSuggestions(c.json), c.expected) << c.json;
}

}  // namespace
}  // namespace qx::test
