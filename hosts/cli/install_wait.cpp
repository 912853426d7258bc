/*
 * Blocks command threads until the install engine or the registry reports. InstallWaiter registers
 * its observer when built and removes it when destroyed, and reports in between set an atomic
 * flag. wait() polls that flag, drains the queues, then reads the engine's last result for the
 * gameID. reloadRegistry counts reload-finished reports in the same way.
 */
#include "hosts/cli/install_wait.h"

#include <ostream>

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/install_pkg_engine.h"
#include "hosts/cli/wait.h"

namespace qx::cli {

struct InstallWaiter::Observer final : QXInstallDelegate {
  explicit Observer(std::string id) : gameID(std::move(id)) {}
  void installComplete(const QXDownloadRecordPtr& record) override {
    // Only reports for this gameID count; installations of other packages finish unnoticed.
    if (record->gameID.get() == gameID) complete = true;
  }
  const std::string gameID;
  std::atomic<bool> complete{false};
};

InstallWaiter::InstallWaiter(std::string gameID)
    : observer_(std::make_shared<Observer>(std::move(gameID))) {
  QXAppMgrCore::sharedInstance().registerDelegate(observer_, QXEngineTypeInstall);
}

InstallWaiter::~InstallWaiter() {
  QXAppMgrCore::sharedInstance().removeDelegate(observer_.get(), QXEngineTypeInstall);
}

ExitCode InstallWaiter::wait(Context& context, std::chrono::milliseconds timeout) {
  if (!waitUntil([this] { return observer_->complete.load(); }, timeout)) {
    context.err << "kestrix: the installation of " << observer_->gameID
                << " did not finish in time\n";
    return kFailure;
  }
  drainQueues();
  const auto result =
      QXAppMgrCore::installPkgEngine().lastInstallResultWithGameID(observer_->gameID);
  if (result == QXInstallPkgEngine::kInstallerStopped) {
    context.err << "kestrix: gave up installing " << observer_->gameID
                << ": its installation stopped the client twice\n";
    return kFailure;
  }
  // Any nonzero code, or no recorded result at all (printed as -1 by value_or), counts as a
  // refusal.
  if (result != 0) {
    const auto reason =
        QXAppMgrCore::installPkgEngine().lastInstallFailureWithGameID(observer_->gameID);
    context.err << "kestrix: the device refused the package of " << observer_->gameID << " (code "
                << result.value_or(-1) << "): " << reason.value_or("no reason given") << "\n";
    return kFailure;
  }
  return kSuccess;
}

namespace {

struct ReloadObserver final : QXAppBrowserDelegate {
  void finishRloadApps() override { ++finished; }
  std::atomic<int> finished{0};
};

}  // namespace

bool reloadRegistry(std::chrono::milliseconds timeout) {
  auto observer = std::make_shared<ReloadObserver>();
  auto& core = QXAppMgrCore::sharedInstance();
  auto& registry = QXAppMgrCore::appBrowserEngine();
  core.registerDelegate(observer, QXEngineTypeAppBrowser);
  // A reload already running may have browsed before this request; it is followed by one more.
  const int needed = registry.isLoading() ? 2 : 1;
  registry.reloadAllAppsAsyn();
  const bool done = waitUntil([&] { return observer->finished >= needed; }, timeout);
  // The delegate is removed whether the wait succeeded or timed out.
  core.removeDelegate(observer.get(), QXEngineTypeAppBrowser);
  return done;
}

}  // namespace qx::cli
