/*
 * Checks the global notifier while it is started: each finished download posts one status-bar
 * notice and one log line. After stopNotifier, another finished download adds nothing.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "client/global_notifier.h"
#include "core/lifecycle_hooks.h"
#include "download_fixture.h"

namespace qx::test {
namespace {

TEST_F(DownloadTest, TheGlobalNotifierAnnouncesFinishedDownloadsWhileStarted) {
  std::mutex mutex;
  std::vector<std::string> logged;
  // The hook may be called from another thread, so the log is guarded by the mutex.
  lifecycleHooks().addLog = [&](std::string_view record) {
    std::lock_guard lock(mutex);
    logged.emplace_back(record);
  };
  auto events = std::make_shared<EventLog>();
  engine().registerDelegate(events);
  auto statusTexts = [&] {
    return sandbox_.notices().texts(linux_host::NoticeRecord::Kind::StatusBar);
  };

  QXGlobalNotifier::startNotifier();
  auto first = package(0, 50 << 10);
  engine().addWithDownloadRecord(first);
  ASSERT_TRUE(runUntil([&] { return events->count("complete") == 1; }));
  ASSERT_TRUE(runUntil([&] { return !statusTexts().empty(); }));
  EXPECT_EQ(statusTexts(),
            (std::vector<std::string>{*first->displayName.get() + " 下载完成，正在安装"}));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(logged,
              (std::vector<std::string>{"downsuccess`" + *first->serverGameID.get() + "``"}));
  }

  QXGlobalNotifier::stopNotifier();
  engine().addWithDownloadRecord(package(1, 50 << 10));
  ASSERT_TRUE(runUntil([&] { return events->count("complete") == 2; }));
  // Still only the one notice: the second completion came after the notifier stopped.
  EXPECT_EQ(statusTexts().size(), 1u);
}

}  // namespace
}  // namespace qx::test
