/*
 * Tests the client's launch, activation, resignation and memory-warning paths and the global
 * notifier against a sandbox platform. Every lifecycle hook is replaced by one that appends its
 * name to a shared log, together with the calling thread. Each test drives one of the delegate's
 * entry points and compares the logged order. It advances the sandbox clock and waits on the
 * sandbox or the queues for work done on other threads.
 */
#include "client/app_delegate.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "client/global_notifier.h"
#include "core/dispatch_queue.h"
#include "core/lifecycle_hooks.h"
#include "core/setting_keys.h"
#include "core/task_queue.h"
#include "core/user_setting_default.h"
#include "net/zanbo_util.h"
#include "support/sandbox_platform.h"

using namespace std::chrono_literals;

namespace qx {
namespace {

// Every hook appends its name to one log, from whatever thread calls it.
class HookLog {
 public:
  // The hooks are global, so they are reset to defaults first; a previous test's replacements then
  // never carry over.
  HookLog() {
    auto& h = lifecycleHooks();
    h = LifecycleHooks();
    for (auto [hook, name] : std::initializer_list<std::pair<std::function<void()>*, const char*>>{
             {&h.installCrashHandler, "crashHandler"},
             {&h.unpackLocalPages, "unpackPages"},
             {&h.pushMainScreen, "mainScreen"},
             {&h.checkVersion, "checkVersion"},
             {&h.startAppMgrCore, "appMgrCore"},
             {&h.updateAll, "updateAll"},
             {&h.startNetStateListener, "listenerStart"},
             {&h.saveDownloadQueue, "saveDownloads"},
             {&h.saveAppSizes, "saveSizes"},
             {&h.stopNetStateListener, "listenerStop"},
             {&h.uploadStatistics, "upload"},
             {&h.cleanOutTimeCache, "cleanCache"},
             {&h.flushImageMemory, "flushImages"},
             {&h.attachGlobalNotifier, "attachNotifier"},
             {&h.detachGlobalNotifier, "detachNotifier"}}) {
      *hook = [this, name = std::string(name)] { add(name); };
    }
    // Hooks that take arguments log them as well, so an order check also checks the values passed.
    h.postLog = [this](int kind) { add("postLog" + std::to_string(kind)); };
    h.addLog = [this](std::string_view record) { add("log:" + std::string(record)); };
    h.setDefaultUserAgent = [this](const std::string& agent) { add("agent:" + agent); };
  }
  // Entries and thread ids are appended under one lock, so they stay paired index by index.
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    threads_.push_back(std::this_thread::get_id());
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  // Clears the thread list as well, so `threads()` afterwards covers only later entries.
  std::vector<std::string> takeEntries() {
    std::lock_guard lock(mutex_);
    threads_.clear();
    return std::exchange(entries_, {});
  }
  bool has(const std::string& entry) const {
    // Takes a copy under the lock, then searches the copy.
    auto all = entries();
    return std::find(all.begin(), all.end(), entry) != all.end();
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
  std::vector<std::thread::id> threads_;
};

TEST(AppDelegate, LaunchRunsInOrderAndFirstLaunchWorkOnlyOnce) {
  test::SandboxPlatform sandbox;
  HookLog log;
  auto& settings = *sandbox.platform().settings;
  initializeSetting();
  AppDelegate app;
  EXPECT_TRUE(app.didFinishLaunchingWithOptions());
  auto& device = *sandbox.platform().device;
  std::string mac = device.macAddress();
  // A first launch logs two first-launch records and unpacks the local pages. The second record
  // ends with the screen size.
  EXPECT_EQ(log.takeEntries(),
            (std::vector<std::string>{"crashHandler", "log:activate```" + mac,
                                      "log:baseinformation`" + device.deviceName() + "`" +
                                          device.systemVersion() + "`568x320",
                                      "unpackPages", "mainScreen"}));
  // The first launch turns the Wi-Fi reminder on and the image switch off.
  EXPECT_TRUE(settings.getBool(settings::kNotWifiRemind));
  EXPECT_FALSE(settings.getBool(settings::kNotImageOpen, true));
  // The upgrade check follows 2000 ms later on the shared background queue.
  sandbox.clock().advance(1.9);
  ASSERT_TRUE(waitForIdleQueues(5s));  // nothing is due yet
  EXPECT_FALSE(log.has("checkVersion"));
  // Reaching 2.0 seconds makes the version check due.
  sandbox.clock().advance(0.1);
  ASSERT_TRUE(sandbox.runUntil([&] { return log.has("checkVersion"); }, 5s));
  EXPECT_TRUE(QXTaskQueue::sharedInstance().backQueue().name() == "com.zanbo.taskQueue");

  // The next start: no first-launch records, and the user's switches stay.
  log.takeEntries();
  settings.set(settings::kNotWifiRemind, false);
  settings.set(settings::kNotImageOpen, true);
  // Setting up again keeps the values the user set instead of restoring the first-launch defaults.
  initializeSetting();
  AppDelegate next;
  next.didFinishLaunchingWithOptions();
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"crashHandler", "mainScreen"}));
  EXPECT_FALSE(settings.getBool(settings::kNotWifiRemind, true));
  EXPECT_TRUE(settings.getBool(settings::kNotImageOpen));
}

TEST(AppDelegate, ActivationWaitsForTheFullUserAgentAndHoldsTheQueue) {
  test::SandboxPlatform sandbox;
  HookLog log;
  AppDelegate app;
  app.applicationDidBecomeActive();
  std::atomic<bool> behind{false};
  // Queued behind the activation on the same serial background queue.
  QXTaskQueue::sharedInstance().background([&] {
    behind = true;
    log.add("queuedBehind");
  });
  ASSERT_TRUE(sandbox.runUntil([&] { return app.foregroundDate().has_value(); }));
  EXPECT_EQ(*app.foregroundDate(), sandbox.clock().wallSeconds());
  // Parked in the wait: nothing after it has run, and the serial queue is held.
  ASSERT_TRUE(sandbox.runUntil([] { return QXZanboUtil::fullUserAgentWaiters() == 1; }));
  EXPECT_TRUE(log.entries().empty());
  EXPECT_FALSE(behind);

  // Setting the web view agent releases the wait. The full agent is applied first, then the rest
  // of activation runs, and only then the queued task.
  std::string full = QXZanboUtil::setWebViewUserAgent("WebKit/605");
  ASSERT_TRUE(sandbox.runUntil([&] { return behind.load(); }));
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"agent:" + full, "appMgrCore", "postLog1",
                                                     "postLog2", "log:startup```", "updateAll",
                                                     "listenerStart", "queuedBehind"}));
  // Every hook ran on another thread.
  for (auto thread : log.threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(AppDelegate, ResignationRecordsTheTimeSpentActive) {
  test::SandboxPlatform sandbox;
  HookLog log;
  AppDelegate app;
  // Resigning without activation still saves, stops the listener and uploads, but logs no usage
  // time.
  app.applicationWillResignActive();  // never active: no time to record
  EXPECT_EQ(log.takeEntries(),
            (std::vector<std::string>{"saveDownloads", "saveSizes", "listenerStop", "upload"}));

  QXZanboUtil::setWebViewUserAgent("WebKit/605");
  app.applicationDidBecomeActive();
  ASSERT_TRUE(sandbox.runUntil([&] { return log.has("listenerStart"); }));
  log.takeEntries();
  // 42.9 seconds active is recorded as 42 whole seconds.
  sandbox.clock().advance(42.9);
  app.applicationWillResignActive();
  EXPECT_EQ(log.takeEntries(),
            (std::vector<std::string>{"saveDownloads", "saveSizes", "listenerStop",
                                      "log:usingtime`42``", "upload"}));
  // Back to the foreground: a new activation with its own "startup" record.
  app.applicationDidBecomeActive();
  ASSERT_TRUE(sandbox.runUntil([&] { return log.has("listenerStart"); }));
  // Activating again logs a new startup record and resets the foreground date to the current
  // clock.
  EXPECT_TRUE(log.has("log:startup```"));
  EXPECT_EQ(*app.foregroundDate(), sandbox.clock().wallSeconds());
}

TEST(AppDelegate, MemoryWarningSweepsCachesOffTheMainThread) {
  test::SandboxPlatform sandbox;
  HookLog log;
  AppDelegate app;
  app.applicationDidReceiveMemoryWarning();
  // Both sweeps run asynchronously, so the test waits until two entries exist.
  ASSERT_TRUE(sandbox.runUntil([&] { return log.entries().size() == 2; }));
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"cleanCache", "flushImages"}));
  for (auto thread : log.threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(GlobalNotifier, TurnsEngineEventsIntoNoticesAndRecords) {
  test::SandboxPlatform sandbox;
  HookLog log;
  EXPECT_EQ(QXGlobalNotifier::sharedGlobalNotifier(), QXGlobalNotifier::sharedGlobalNotifier());
  // Starting twice attaches once, and stopping twice detaches once.
  QXGlobalNotifier::startNotifier();
  QXGlobalNotifier::startNotifier();
  EXPECT_TRUE(QXGlobalNotifier::isStarted());
  auto notifier = QXGlobalNotifier::sharedGlobalNotifier();
  // Fetch and install completion each log a record with the game's id. The two notice calls log no
  // records.
  notifier->fetchComplete("Game", "901");
  notifier->installComplete("Game", "901");
  QXGlobalNotifier::showAddDowloadRecordNotifier("Other");
  QXGlobalNotifier::showPauseDownloadRecordnotifier("Other");
  QXGlobalNotifier::stopNotifier();
  QXGlobalNotifier::stopNotifier();
  EXPECT_EQ(log.entries(),
            (std::vector<std::string>{"attachNotifier", "log:downsuccess`901``",
                                      "log:installsuccess`901``", "detachNotifier"}));
  // Each of the four events posts one status-bar notice, in call order, after the calls return.
  ASSERT_TRUE(sandbox.runUntil([&] { return sandbox.notices().records().size() == 4; }));
  EXPECT_EQ(sandbox.notices().texts(linux_host::NoticeRecord::Kind::StatusBar),
            (std::vector<std::string>{"Game 下载完成，正在安装", "Game 安装完成",
                                      "Other 添加到下载队列", "Other 已暂停下载"}));
}

}  // namespace
}  // namespace qx
