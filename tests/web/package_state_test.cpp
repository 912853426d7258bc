// getPackageState: answers every state from the real engines and the virtual device.

#include <condition_variable>
#include <mutex>

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "apps/install_delegate.h"
#include "apps/install_pkg_engine.h"
#include "base/value_json.h"
#include "core/dispatch_queue.h"
#include "support/http_test_server.h"
#include "support/ipa_builder.h"
#include "web/web_fixture.h"

namespace qx::test {
namespace {

// Holds the install and uninstall runners at their begin until released.
class Gate final : public QXInstallDelegate {
 public:
  // Both begin callbacks block the runner's thread until release or 20 seconds, keeping the engine
  // in its installing or uninstalling state.
  void installBegin(const QXDownloadRecordPtr&) override { hold(); }
  void unInstallBegin(const std::string&) override { hold(); }
  // Opening is permanent: after a release, every later hold returns at once.
  void release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  void hold() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return open_; });
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

class PackageStateTest : public WebTest {
 protected:
  // Releasing here frees any runner still held, so the engines are not left blocked after the
  // test.
  ~PackageStateTest() override { gate_->release(); }

  // Writes an ipa for the app under the sandbox root, named identifier-version.ipa, and returns
  // its path.
  std::filesystem::path package(const TestApp& app) {
    auto path = sandbox_.root() / "packages" / (app.identifier + "-" + app.version + ".ipa");
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(writeApp(path, app));
    return path;
  }
  // Installs on the virtual device, then reloads the browser engine and waits until it reports the
  // new version and has finished loading.
  void installOnDevice(const TestApp& app) {
    ASSERT_EQ(sandbox_.device().install(package(app)), 0);
    QXAppMgrCore::appBrowserEngine().reloadAllAppsAsyn();
    ASSERT_TRUE(runUntil([&] {
      auto version =
          QXAppMgrCore::appBrowserEngine().getVersionStringWithIdentifier(app.identifier);
      return version == app.version && !QXAppMgrCore::appBrowserEngine().isLoading();
    }));
  }
  // A download record whose game ID comes from createGameID and whose download path is a freshly
  // written package.
  QXDownloadRecordPtr record(const TestApp& app, const std::string& url = "") {
    auto r = std::make_shared<QXDownloadRecord>();
    r->identifier.set(app.identifier);
    r->versionString.set(app.version);
    r->gameID.set(QXDownloadRecord::createGameID(app.identifier, app.version));
    r->displayName.set(app.name);
    r->url.set(url);
    r->downloadPath.set(package(app).string());
    return r;
  }
  // The page's answer to getPackageState for the identifier and version.
  Value ask(const std::string& identifier, const std::string& version) {
    // Each question opens a new view, so replies to earlier questions cannot be mistaken for this
    // one.
    auto view = openView(localPage());
    view->post(
        {message("KestrixClient", "getPackageState:",
                 Map{{"identifier", identifier}, {"versionName", version}, {"callbackId", 1}})});
    const std::string prefix = "ApiBridge.onCallback(1, ";
    EXPECT_TRUE(runUntil([&] { return !view->scriptsStartingWith(prefix).empty(); }));
    auto replies = view->scriptsStartingWith(prefix);
    // No reply gives an empty Value, which makes the comparison fail.
    if (replies.empty()) return {};
    auto text = replies[0].substr(prefix.size());
    // The reply script ends in a closing parenthesis; removing the prefix and that last character
    // leaves the JSON state.
    return parseJson(text.substr(0, text.size() - 1)).value_or(Value());
  }

  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  HttpTestServer server_;
};

TEST_F(PackageStateTest, EveryStateFromTheEngines) {
  auto& installer = QXAppMgrCore::installPkgEngine();
  auto& downloads = QXAppMgrCore::downloadEngine();
  installer.registerDelegate(gate_);

  installOnDevice({.identifier = "com.t.open", .version = "2.1", .schemes = {"topen"}});
  installOnDevice({.identifier = "com.t.closed", .version = "1.0"});
  installOnDevice({.identifier = "com.t.older", .version = "1.0", .schemes = {"tolder"}});
  installOnDevice({.identifier = "com.t.olderready", .version = "1.0", .schemes = {"tor"}});
  // A ready package at 2.0 for an app installed at 1.0.
  installer.addPkgRecord(record({.identifier = "com.t.olderready", .version = "2.0"}));
  installer.addPkgRecord(record({.identifier = "com.t.ready", .version = "1.0"}));

  // The server answers slowly, so the download for com.t.loading stays in progress through the
  // questions.
  server_.serve("/slow.ipa", ServedBody{.body = std::string(1000, 'x'),
                                        .lateAnswers = 100,
                                        .lateBy = std::chrono::seconds(20)});
  downloads.addWithDownloadRecord(
      record({.identifier = "com.t.loading"}, server_.url("/slow.ipa")));
  auto paused = record({.identifier = "com.t.paused"}, server_.url("/slow.ipa"));
  downloads.addWithDownloadRecord(paused);
  downloads.pauseWithGameID(paused->gameID.get());
  // tempLenth is set directly so that the paused state reports it as cursize.
  paused->tempLenth = 1234;

  installOnDevice({.identifier = "com.t.over", .version = "1.0"});
  auto fresh = record({.identifier = "com.t.fresh"});
  auto over = record({.identifier = "com.t.over", .version = "2.0"});
  // The install runs on a background queue because the gate blocks it at installBegin; the test
  // only waits until the engine reports it as installing.
  globalQueue(QueuePriority::Default).async([fresh] {
    QXAppMgrCore::installPkgEngine().installInQueue(fresh, true);
  });
  ASSERT_TRUE(runUntil([&] { return installer.isInstallingWithGameID(fresh->gameID.get()); }));
  installOnDevice({.identifier = "com.t.gone", .version = "1.0"});
  globalQueue(QueuePriority::Default).async([] {
    QXAppMgrCore::installPkgEngine().unInstallInQueue("com.t.gone");
  });
  ASSERT_TRUE(runUntil([&] { return installer.isInUnstallQueueWithIdentifier("com.t.gone"); }));

  struct Case {
    std::string identifier, version;
    Value expected;
  };
  // By setup: nothing known gives 0; installed 2.1 when 2.0 is asked gives 1; installed older
  // gives 2; loading 3; paused 4 with its size; a ready package 5; ready and newer than installed
  // 6; a fresh install 7; an uninstall 9; and an app installed without schemes 10.
  const std::vector<Case> cases = {
      {"com.t.nothing", "1.0", Map{{"state", 0}}},
      {"com.t.open", "2.0", Map{{"state", 1}}},
      {"com.t.older", "2.0", Map{{"state", 2}}},
      {"com.t.loading", "1.0", Map{{"state", 3}}},
      {"com.t.paused", "1.0", Map{{"state", 4}, {"cursize", 1234}}},
      {"com.t.ready", "1.0", Map{{"state", 5}}},
      {"com.t.olderready", "2.0", Map{{"state", 6}}},
      {"com.t.fresh", "1.0", Map{{"state", 7}}},
      {"com.t.gone", "1.0", Map{{"state", 9}}},
      {"com.t.closed", "1.0", Map{{"state", 10}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ask(c.identifier, c.version), c.expected) << c.identifier;

  // An installation over an installed version, once the first one is through.
  gate_->release();
  ASSERT_TRUE(runUntil([&] { return !installer.isInstallingWithGameID(fresh->gameID.get()); }));
  auto secondGate = std::make_shared<Gate>();
  // The first gate is already open and would no longer hold, so a new gate takes its place before
  // the second install.
  installer.removeDelegate(gate_.get());
  installer.registerDelegate(secondGate);
  globalQueue(QueuePriority::Default).async([over] {
    QXAppMgrCore::installPkgEngine().installInQueue(over, true);
  });
  ASSERT_TRUE(runUntil([&] { return installer.isInstallingWithGameID(over->gameID.get()); }));
  EXPECT_EQ(ask("com.t.over", "2.0"), Value(Map{{"state", 8}}));
  secondGate->release();
  ASSERT_TRUE(runUntil([&] { return !installer.isInstallingWithGameID(over->gameID.get()); }));
}

}  // namespace
}  // namespace qx::test
