// Recently played history, opening through QXZanboUtil, and the stored application sizes.
#include "apps/app_browser_engine.h"
#include "apps/app_file_size_manager.h"
#include "apps/app_history_manager.h"
#include "core/stored_list.h"
#include "install_fixture.h"
#include "net/zanbo_util.h"

namespace qx::test {
namespace {

using Kind = linux_host::NoticeRecord::Kind;
using List = std::vector<std::string>;

// Helper for the shared history manager; each test clears it or builds on what it holds.
QXAppHistoryManager& history() { return QXAppHistoryManager::sharedInstance(); }

TEST(AppHistoryTest, NewestFirstAtMostFourAndStored) {
  SandboxPlatform sandbox;
  // Each case opens `opened` in order and expects the newest first: "a","a" keeps one "a"; five
  // opened keep the four newest; re-opening "b" moves it to the front, giving b, d, c, a; the
  // empty identifier is skipped.
  struct Case {
    List opened;
    List expected;
  } cases[] = {
      {{"a", "a"}, {"a"}},
      {{"a", "b", "c", "d", "e"}, {"e", "d", "c", "b"}},
      {{"a", "b", "c", "d", "b"}, {"b", "d", "c", "a"}},
      {{"a", "", "b"}, {"b", "a"}},
  };
  for (const Case& c : cases) {
    // The manager is shared, so it is emptied before each case.
    history().chearAllHistory();
    for (const auto& id : c.opened) history().addApp(id);
    EXPECT_EQ(history().getList(), c.expected);
    // The stored file must hold the same list in the same order as getList().
    auto stored = readStoredValue(QXAppHistoryManager::getCfgPath());
    ASSERT_TRUE(stored.isOk());
    List written;
    for (const Value& v : stored->array()) written.push_back(v.asString());
    EXPECT_EQ(written, c.expected);
  }
}

TEST(AppHistoryTest, ReadsItsFileWhenCreated) {
  SandboxPlatform sandbox;
  ASSERT_TRUE(writeStoredValue(QXAppHistoryManager::getCfgPath(), Array{"x", "y"}));
  history().addApp("z");
  // "z" goes in front of the two entries already in the file.
  EXPECT_EQ(history().getList(), (List{"z", "x", "y"}));
}

TEST(AppFileSizeTest, ReadsEntriesOfItsVersionAndWritesThemBack) {
  SandboxPlatform sandbox;
  // Only com.a, with CUR_VERSION 1, is read. com.b's entry with CUR_VERSION 2 reads as size 0, the
  // same as an unknown identifier.
  Map stored{{"com.a", Map{{"CUR_VERSION", 1},
                           {"identifier", "com.a"},
                           {"appSize", 4096},
                           {"versionString", "1.0"}}},
             {"com.b", Map{{"CUR_VERSION", 2}, {"identifier", "com.b"}, {"appSize", 99}}}};
  ASSERT_TRUE(writeStoredValue(QXAppFileSizeManager::getCfgPath(), stored));
  auto& sizes = QXAppFileSizeManager::sharedAppFileSizeManager();
  EXPECT_EQ(sizes.getAppSize("com.a"), 4096u);
  EXPECT_EQ(sizes.getAppSize("com.b"), 0u);
  EXPECT_EQ(sizes.getAppSize("com.none"), 0u);
  sizes.updateAppSizeCfg();
  auto written = readStoredValue(QXAppFileSizeManager::getCfgPath());
  ASSERT_TRUE(written.isOk());
  // Writing back keeps only the entry that was read, so com.b's entry is gone from the file.
  EXPECT_EQ(written->map().size(), 1u);
  EXPECT_EQ((*written)["com.a"]["appSize"].asInt(), 4096);
}

class OpenAppTest : public InstallTest {};

TEST_F(OpenAppTest, OpeningRecordsHistoryOrTellsWhyNot) {
  ASSERT_EQ(sandbox_.device().install(
                package(TestApp{.identifier = "com.example.play", .schemes = {"play"}})),
            0);
  ASSERT_EQ(sandbox_.device().install(package(TestApp{.identifier = "com.example.mute"})), 0);
  // The registry must finish its reload before openApp can see the two installed apps.
  QXAppBrowserEngine::appBrowserEngine().registerDelegate(log_);
  QXAppBrowserEngine::appBrowserEngine().reloadAllAppsAsyn();
  ASSERT_TRUE(log_->waitForEvent("finish"));

  struct Case {
    std::string identifier;
    bool opened;
    std::string notice;  // "" for none
  } cases[] = {
      {"com.example.play", true, ""},
      {"com.example.mute", false, "不能打开此应用"},
      {"com.example.absent", false, "打开应用失败！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    // Notices are counted before each call, so a case sees only its own notice.
    const size_t before = sandbox_.notices().texts(Kind::StatusBar).size();
    std::optional<bool> result;
    QXZanboUtil::openApp(c.identifier, [&](bool opened) { result = opened; });
    ASSERT_TRUE(sandbox_.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, c.opened);
    if (!c.notice.empty()) {
      ASSERT_TRUE(sandbox_.runUntil(
          [&] { return sandbox_.notices().texts(Kind::StatusBar).size() > before; }));
      EXPECT_EQ(sandbox_.notices().texts(Kind::StatusBar).back(), c.notice);
    }
  }
  // Only the app that actually opened is recorded in the history.
  EXPECT_EQ(history().getList(), (List{"com.example.play"}));
}

}  // namespace
}  // namespace qx::test
