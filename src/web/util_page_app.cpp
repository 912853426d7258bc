/*
 * Connects page requests to the download, install and app-registry engines. getStateWithGameID
 * works out the one package state a page shows: install activity first, then a download record of
 * the same version, then the package on disk and the installed version. downloadAPP gates queuing
 * on network and Wi-Fi settings. Resume, pause and install look up records by game id and tell the
 * user through the status bar; queuing and pausing also broadcast the new state.
 */
#include "web/util_page_app.h"

#include <cstdio>

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "apps/install_pkg_engine.h"
#include "core/dispatch_queue.h"
#include "core/string_table.h"
#include "core/task_queue.h"
#include "core/util_net.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "web/api_bridge_manager.h"

namespace {

// An unset display name gives an empty name, so the notice shows only its suffix.
std::string nameOf(const QXDownloadRecordPtr& record) {
  return record->displayName.get().value_or("");
}

void broadcastState(const QXDownloadRecordPtr& record) {
  QXApiBridgeManager::appStateChange(record->identifier.get().value_or(""),
                                     record->versionString.get().value_or(""));
}

void queueDownload(const QXDownloadRecordPtr& record) {
  QXAppMgrCore::downloadEngine().addWithDownloadRecord(record);
  // The name is copied into the lambda, so the foreground notice does not capture the record.
  QXTaskQueue::sharedInstance().foreground(
      [name = nameOf(record)] { QXZanboUtil::notifyStatusBar(name + " 添加到下载队列"); });
  broadcastState(record);
}

// The work is posted to the main queue, so callers on any queue may use this.
void showProgress(const std::string& text) {
  qx::platform().mainQueue->post([text] { qx::platform().notices->showProgress(text); });
}

}  // namespace

QXPackageState QXUtilPageApp::getStateWithGameID(const std::string& gameID,
                                                 const std::string& version,
                                                 const std::string& identifier) {
  auto& installer = QXAppMgrCore::installPkgEngine();
  auto& registry = QXAppMgrCore::appBrowserEngine();
  auto app = registry.getApp(identifier);
  // Installation outranks every other state; an app already registered while installing reads as
  // InstallingOver.
  if (installer.isInstallingWithGameID(gameID))
    return app ? QXPackageStateInstallingOver : QXPackageStateInstalling;
  if (installer.isInUnstallQueueWithIdentifier(identifier)) return QXPackageStateUninstalling;

  auto record = QXAppMgrCore::downloadEngine().getDownloadRecordWithGameID(gameID);
  // A download record only counts when its version equals the asked version; a record for another
  // version falls through to the installed checks. Failed and otherwise unfinished records both
  // read as paused.
  if (record && QXZanboUtil::compareVersion(record->versionString.get(), version) == 0) {
    if (record->isRequesting()) return QXPackageStateDownloading;
    if (record->isFailed) return QXPackageStatePaused;
    if (record->isDownloadFinish()) return QXPackageStateReady;
    return QXPackageStatePaused;
  }

  bool packageHere = installer.isExistPkgWithIdentifier(identifier, version);
  // With nothing installed, a package already on disk for this version reads as ready.
  if (!app) return packageHere ? QXPackageStateReady : QXPackageStateNotDownloaded;
  auto installed = QXAppBrowserEngine::getVersionStringWithInfo(*app);
  // An installed version lower than the asked one reads as older; e.g. 1.2 installed against 1.3
  // gives OlderInstalled, or OlderAndReady if the 1.3 package is on disk. An equal or newer
  // version counts as installed.
  if (QXZanboUtil::compareVersion(installed, version) < 0)
    return packageHere ? QXPackageStateOlderAndReady : QXPackageStateOlderInstalled;
  return registry.isCanOpenApp(identifier) ? QXPackageStateInstalled
                                           : QXPackageStateInstalledNoOpen;
}

std::string QXUtilPageApp::notWifiQuestion(std::uint64_t bytes) {
  // The table's "%@" takes the size in megabytes, one decimal; the text is data, never a format.
  std::string message = qx::localizedString("alertNotWifiRemind");
  // Only the first "%@" is replaced; text without one is returned unchanged.
  if (auto at = message.find("%@"); at != std::string::npos) {
    char size[32];
    // Bytes are converted to megabytes in 1024-based units; e.g. 5,767,168 bytes gives "5.5".
    std::snprintf(size, sizeof size, "%0.1f", static_cast<double>(bytes) / 1024 / 1024);
    message.replace(at, 2, size);
  }
  return message;
}

void QXUtilPageApp::downloadAPP(const QXDownloadRecordPtr& record) {
  if (!record) return;
  if (!QXUtilNet::hasNetwork()) {
    showProgress("无网络连接");
    return;
  }
  // The download is queued at once when cfgIsNotWifiRemind() is false or Wi-Fi is on. Otherwise a
  // question with the package size is shown first.
  if (!QXZanboUtil::cfgIsNotWifiRemind() || QXUtilNet::IsEnableWIFI()) {
    queueDownload(record);
    return;
  }
  QXZanboUtil::alertAfterBtnLeft(
      notWifiQuestion(record->contentLenth), qx::localizedString("alertTitleDownload"),
      qx::localizedString("alertBtnDownload"), [record] {
        // The alert's button callback queues the download on the default global queue.
        qx::globalQueue(qx::QueuePriority::Default).async([record] { queueDownload(record); });
      });
}

void QXUtilPageApp::resumeWithGameID(const std::string& gameID) {
  // A null record from the lookup is ignored by downloadAPP.
  downloadAPP(QXAppMgrCore::downloadEngine().getDownloadRecordWithGameID(gameID));
}

void QXUtilPageApp::pauseApp(const QXDownloadRecordPtr& record) {
  if (!record) return;
  QXAppMgrCore::downloadEngine().pauseWithGameID(record->gameID.get());
  broadcastState(record);
  QXZanboUtil::notifyStatusBar(nameOf(record) + " 已暂停下载");
}

void QXUtilPageApp::pauseWithGameID(const std::string& gameID) {
  pauseApp(QXAppMgrCore::downloadEngine().getDownloadRecordWithGameID(gameID));
}

void QXUtilPageApp::installPkgWithGameID(const std::string& gameID) {
  auto& installer = QXAppMgrCore::installPkgEngine();
  auto record = installer.getPkgRecordWithGameID(gameID);
  if (!record) return;
  // A package already installing is only reported, not queued a second time.
  if (installer.isInstallingWithGameID(gameID)) {
    QXZanboUtil::notifyStatusBar(nameOf(record) + " 已在安装队列");
    return;
  }
  QXZanboUtil::notifyStatusBar(nameOf(record) + " 添加安装队列");
  // installInQueue runs off the main queue; the record pointer is captured by value so it lives on
  // after this call.
  qx::globalQueue(qx::QueuePriority::Default).async([record] {
    QXAppMgrCore::installPkgEngine().installInQueue(record, true);
  });
}

void QXUtilPageApp::openApp(const std::string& identifier) { QXZanboUtil::openApp(identifier); }
