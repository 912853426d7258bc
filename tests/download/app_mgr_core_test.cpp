/*
 * Checks that the shared app-manager core sits behind the download engine as its delegate.
 * Observer registration reaches that engine only for type masks with bit 0 set. Starting the core
 * twice restores the stored queue file once, with every record paused. The fixture owns a sandbox
 * platform, which drains the engine's task queue by running the main queue, and it works on the
 * process-wide core instance, so registrations persist between tests unless removed.
 */
#include "apps/app_mgr_core.h"

#include <gtest/gtest.h>

#include <atomic>

#include "apps/download_engine.h"
#include "core/stored_list.h"
#include "support/sandbox_platform.h"

namespace qx::test {
namespace {

class AppMgrCoreTest : public ::testing::Test {
 protected:
  // Runs the main queue until everything queued on the engine task queue so far has run.
  bool drainEngineQueue() {
    // The flag is set by a task queued behind all earlier engine tasks, so seeing it set means
    // they have run; the result is whatever the sandbox's runUntil reports.
    std::atomic<bool> done{false};
    qx::engineTaskQueue().background([&] { done = true; });
    return sandbox_.runUntil([&] { return done.load(); });
  }

  SandboxPlatform sandbox_;
  // A reference to the one shared instance, so any delegate a test registers must be removed
  // before the test ends.
  QXAppMgrCore& core_ = QXAppMgrCore::sharedInstance();
};

TEST_F(AppMgrCoreTest, IsTheDownloadEnginesDelegateSoItHearsAfterTheObservers) {
  EXPECT_EQ(QXAppMgrCore::downloadEngine().delegate(), &core_);
  EXPECT_EQ(&QXAppMgrCore::downloadEngine(), &QXDownloadEngine::downloadEngine());
}

TEST_F(AppMgrCoreTest, RegistersObserversWithTheEnginesOfTheirTypeBits) {
  struct Case {
    int types;
    bool download;
  } cases[] = {{1, true},  {3, true},  {15, true}, {0, false},
               {2, false}, {4, false}, {8, false}, {14, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.types);
    auto observer = std::make_shared<QXDownloadDelegate>();
    // Registering the same observer twice and removing it once must leave nothing behind, so a
    // duplicate registration adds no second entry.
    core_.registerDelegate(observer, c.types);
    core_.registerDelegate(observer, c.types);
    EXPECT_EQ(QXAppMgrCore::downloadEngine().hasDelegate(observer.get()), c.download);
    core_.removeDelegate(observer.get(), c.types);
    EXPECT_FALSE(QXAppMgrCore::downloadEngine().hasDelegate(observer.get()));
  }
}

TEST_F(AppMgrCoreTest, StartRestoresTheQueueFilePausedOnceHoweverOftenItRuns) {
  std::vector<Map> stored;
  for (const char* id : {"com.a_1", "com.b_2"}) {
    QXDownloadRecord record;
    record.gameID.set(id);
    // Port 9 on loopback serves nothing, so any request the restore started would fail rather than
    // finish.
    record.url.set(std::string("http://127.0.0.1:9/") + id);
    record.tempLenth = 7;
    stored.push_back(record.encode());
  }
  ASSERT_TRUE(writeStoredRecords(QXDownloadEngine::getDownloadingCfgPath(), stored));
  core_.start();
  // The second start must not add the two stored records again: the list stays at exactly 2
  // entries.
  core_.start();
  ASSERT_TRUE(drainEngineQueue());

  auto list = QXAppMgrCore::downloadEngine().getDownloadList();
  ASSERT_EQ(list.size(), 2u);
  for (const auto& record : list) {
    EXPECT_EQ(record->dowloadState, QXDownloadStatePaused);
    EXPECT_FALSE(record->isRequesting());
    EXPECT_EQ(record->tempLenth, 7u);
  }
  EXPECT_EQ(QXAppMgrCore::downloadEngine().getRequestCount(), 0u);
}

}  // namespace
}  // namespace qx::test
