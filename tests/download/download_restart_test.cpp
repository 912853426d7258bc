#include <gtest/gtest.h>

#include <atomic>

#include "apps/app_mgr_core.h"
#include "download_fixture.h"
#include "support/kill_during_writes.h"

namespace qx::test {
namespace {

// The process that downloads is killed mid-transfer; the next one (this test's own process, which
// had not started its engine yet) reads the queue file back and finishes from the partial file.
TEST_F(DownloadTest, AKilledDownloadComesBackPausedAndResumesByteExact) {
  portal_.setThrottle(512 << 10);
  auto record = package(0, 2 << 20);
  std::string gameID = *record->gameID.get();
  auto temp = QXDownloadEngine::getTempPath(*record->url.get(), gameID);

  bool killed = killDuringWrites(
      [&](int) {
        engine().addWithDownloadRecord(record);
        sandbox_.runUntil([] { return false; }, std::chrono::seconds(60));
      },
      [&] { return static_cast<int>(sizeOf(temp) >> 10); }, 256);
  ASSERT_TRUE(killed);
  auto partial = sizeOf(temp);
  ASSERT_LT(partial, 2u << 20);

  std::atomic<bool> loaded{false};
  QXAppMgrCore::sharedInstance().start();
  engineTaskQueue().background([&] { loaded = true; });
  ASSERT_TRUE(runUntil([&] { return loaded.load(); }));
  auto restored = engine().getDownloadRecordWithGameID(gameID);
  ASSERT_TRUE(restored);
  EXPECT_NE(restored, record);
  EXPECT_EQ(restored->dowloadState, QXDownloadStatePaused);
  EXPECT_FALSE(restored->isRequesting());
  EXPECT_EQ(restored->url.get(), record->url.get());
  EXPECT_EQ(restored->tempPath.get(), temp.string());

  auto events = std::make_shared<EventLog>();
  engine().registerDelegate(events);
  portal_.setThrottle(0);
  engine().resumeWithGameID(gameID);
  ASSERT_TRUE(runUntil([&] { return events->has("complete " + gameID); }));
  EXPECT_EQ(lastRange(record), "bytes=" + std::to_string(partial) + "-");
  EXPECT_EQ(readAll(*restored->downloadPath.get()), bytesOf(record));
  EXPECT_EQ(restored->tempLenth, 2u << 20) << "counting went on from the partial file";
  EXPECT_EQ(restored->contentLenth, 2u << 20);
}

}  // namespace
}  // namespace qx::test
