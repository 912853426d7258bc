/*
 * Shared sandbox for install and registry tests. InstallTest gives each test a sandboxed platform,
 * a temporary directory that packages are written into, download records that point at those
 * packages, and a lookup of what the device has installed. EventLog is the delegate that both the
 * install engine and the registry report to, and it turns each callback into one text line under a
 * mutex. Reports can arrive on other threads, so a test registers log_, starts the work, and then
 * blocks in waitFor or waitForEvent until the lines it expects appear.
 */
#pragma once
// The test sandbox with packages in a directory of their own, records for them, and an observer
// that writes down what the install engine and the registry report.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "apps/app_browser_delegate.h"
#include "apps/download_record.h"
#include "apps/install_delegate.h"
#include "core/sandbox.h"
#include "support/ipa_builder.h"
#include "support/sandbox_platform.h"
#include "support/temp_dir.h"

namespace qx::test {

// Every report as one line ("begin com.a_1.0", "reload com.a", "finish"), and a wait for a
// condition over them that other threads' reports wake.
class EventLog final : public QXInstallDelegate, public QXAppBrowserDelegate {
 public:
  void addInstallingToQueue(const QXDownloadRecordPtr& r) override { add("queued " + id(r)); }
  void installBegin(const QXDownloadRecordPtr& r) override {
    add("begin " + id(r));
    // The line is recorded before the hook runs, so a waiter can already see it while the hook
    // holds up the reporting thread.
    if (onBegin) onBegin(r);
  }
  void installComplete(const QXDownloadRecordPtr& r) override { add("complete " + id(r)); }
  void unInstallBegin(const std::string& identifier) override { add("unbegin " + identifier); }
  void unInstallComplete(const std::string& identifier) override {
    add("uncomplete " + identifier);
  }
  void didReloadApp(const std::string& identifier, const Value& /*info*/) override {
    add("reload " + identifier);
    if (onReload) onReload(identifier);
  }
  void finishRloadApps() override { add("finish"); }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so callers can scan it while reports keep arriving.
    return events_;
  }
  // The events that start with the prefix, in order.
  std::vector<std::string> only(const std::string& prefix) const {
    std::vector<std::string> found;
    for (auto& e : events())
      if (e.starts_with(prefix)) found.push_back(e);
    return found;
  }
  size_t count(const std::string& event) const {
    auto all = events();
    return static_cast<size_t>(std::count(all.begin(), all.end(), event));
  }
  // The condition runs with the mutex released because conditions usually call events, count or
  // only, which take this same non-recursive mutex. wait_for tests the predicate first, so a
  // condition that already holds returns at once. On timeout it returns the condition's last
  // result.
  bool waitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      lock.unlock();
      bool holds = condition();
      lock.lock();
      return holds;
    });
  }
  // Counts exact matches only. With three finish lines already logged, times = 4 waits for the
  // next one.
  bool waitForEvent(const std::string& event, size_t times = 1) {
    return waitFor([&] { return count(event) >= times; });
  }

  // Called on the reporting thread, before the engine goes on.
  std::function<void(const QXDownloadRecordPtr&)> onBegin;
  std::function<void(const std::string&)> onReload;

 private:
  // The gameID that recordFor builds is the identifier and version joined by an underscore, for
  // example com.a_1.0. A record without a gameID is logged as ?.
  static std::string id(const QXDownloadRecordPtr& r) { return r->gameID.get().value_or("?"); }
  void add(std::string event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    // Every report wakes every waiter so that each one rechecks its own condition.
    changed_.notify_all();
  }
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

class InstallTest : public ::testing::Test {
 protected:
  // Writing the same identifier and version twice reuses one file. A failed write marks the test
  // as failed but still returns the path.
  std::string package(const TestApp& app) const {
    const auto path = packages_ / (app.identifier + "-" + app.version + ".ipa");
    EXPECT_TRUE(writeApp(path, app));
    return path.string();
  }
  std::string package(const IpaBuilder& builder, const std::string& name) const {
    const auto path = packages_ / name;
    EXPECT_TRUE(builder.write(path));
    return path.string();
  }
  static QXDownloadRecordPtr recordFor(const std::string& identifier, const std::string& version,
                                       const std::string& downloadPath) {
    auto record = std::make_shared<QXDownloadRecord>();
    // ("com.a", "1.0") gives com.a_1.0, which is the form that EventLog lines and the engine's
    // gameID lookups use.
    record->gameID.set(identifier + "_" + version);
    record->identifier.set(identifier);
    record->versionString.set(version);
    record->displayName.set("Game " + identifier);
    record->serverGameID.set("77");
    record->downloadPath.set(downloadPath);
    return record;
  }
  QXDownloadRecordPtr recordFor(const TestApp& app) const {
    return recordFor(app.identifier, app.version, package(app));
  }
  // The device's version of the application, "" when it is not installed.
  std::string installedVersion(const std::string& identifier) {
    for (const Value& app : sandbox_.device().browse())
      if (app["CFBundleIdentifier"].asString() == identifier)
        return app["CFBundleShortVersionString"].asString();
    return "";
  }
  static size_t entries(const std::filesystem::path& dir) {
    // A missing directory counts as empty instead of letting directory_iterator throw.
    if (!std::filesystem::exists(dir)) return 0;
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
  }

  SandboxPlatform sandbox_;
  TempDir packages_;
  std::shared_ptr<EventLog> log_ = std::make_shared<EventLog>();
};

}  // namespace qx::test
