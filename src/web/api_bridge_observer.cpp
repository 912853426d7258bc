// The bridge manager's engine observer: download and install steps become state broadcasts.

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/download_delegate.h"
#include "apps/install_delegate.h"
#include "core/services.h"
#include "core/task_queue.h"
#include "web/api_bridge_manager.h"

namespace {

std::string textOf(const QXDownloadRecord::Text& text) { return text.get().value_or(""); }

void changed(const QXDownloadRecordPtr& record) {
  if (record)
    QXApiBridgeManager::appStateChange(textOf(record->identifier), textOf(record->versionString));
}

std::string installedVersion(const std::string& identifier) {
  auto app = QXAppMgrCore::appBrowserEngine().getApp(identifier);
  return app ? QXAppBrowserEngine::getVersionStringWithInfo(*app).value_or("") : "";
}

class BridgeEngineObserver final : public QXDownloadDelegate, public QXInstallDelegate {
 public:
  // Pages learn of an uninstallation this much later, once the registry has dropped it.
  static constexpr int kUninstallSettleMs = 3000;

  void fetchComplete(const qx::HttpRequestPtr&, const QXDownloadRecordPtr& record) override {
    changed(record);
  }
  void fetchFailed(const qx::HttpRequestPtr&, const QXDownloadRecordPtr& record) override {
    changed(record);
  }
  void addInstallingToQueue(const QXDownloadRecordPtr& record) override { changed(record); }
  void installBegin(const QXDownloadRecordPtr& record) override { changed(record); }
  void installComplete(const QXDownloadRecordPtr& record) override {
    if (record)
      QXApiBridgeManager::InstallFinish(textOf(record->identifier), textOf(record->versionString));
  }
  void unInstallBegin(const std::string& identifier) override {
    QXApiBridgeManager::appStateChange(identifier, installedVersion(identifier));
  }
  void unInstallComplete(const std::string& identifier) override {
    // Observers hear this before the core drops the application, so its version is still known.
    auto version = installedVersion(identifier);
    QXTaskQueue::sharedInstance().backgroundWithDelay(kUninstallSettleMs, [identifier, version] {
      QXApiBridgeManager::appStateChange(identifier, version);
    });
  }
};

}  // namespace

void QXApiBridgeManager::attachToEngines() {
  // One observer per Services; the engines keep one entry however often it registers.
  auto observer =
      qx::services().shared<BridgeEngineObserver>([] { return new BridgeEngineObserver(); });
  QXAppMgrCore::sharedInstance().registerDelegate(observer,
                                                  QXEngineTypeDownload | QXEngineTypeInstall);
}
