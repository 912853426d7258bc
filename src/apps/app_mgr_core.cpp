/*
 * Ties the application engines together. The constructor fetches each engine, makes this object
 * the delegate of the registry, download, install and update engines, and routes finished
 * downloads to the install engine. start runs the recovery of interrupted work once and then
 * triggers a registry reload. The delegate callbacks pass events between engines, and
 * registerDelegate and removeDelegate fan an observer out to the engines that engineTypes selects.
 */
#include "apps/app_mgr_core.h"

#include "apps/app_browser_engine.h"
#include "apps/app_wrap_engine.h"
#include "apps/download_engine.h"
#include "apps/install_pkg_engine.h"
#include "apps/mobile_installation.h"
#include "apps/update_engine.h"
#include "core/dispatch_queue.h"
#include "core/services.h"

QXAppMgrCore& QXAppMgrCore::sharedInstance() {
  return *qx::services().shared<QXAppMgrCore>([] { return new QXAppMgrCore(); });
}

// The engines are obtained in the order registry, download, install, update, classification.
QXAppMgrCore::QXAppMgrCore()
    : appBrowserEngine_(QXAppBrowserEngine::appBrowserEngine()),
      downloadEngine_(QXDownloadEngine::downloadEngine()),
      installPkgEngine_(QXInstallPkgEngine::installPkgEngine()),
      updateEngine_(QXUpdateEngine::updateEngine()),
      appWrapEngine_(QXAppWrapEngine::sharedInstance()) {
  appBrowserEngine_.setDelegate(this);
  downloadEngine_.setDelegate(this);
  installPkgEngine_.setDelegate(this);
  updateEngine_.setDelegate(this);
  // A finished download is added to the install engine's package records first and then to its
  // installing records.
  downloadEngine_.setFinishedHandOff(
      [this](const QXDownloadRecordPtr& record) { handOff(record); });
}

// Each accessor goes through sharedInstance, so the first call to any of them creates the core and
// wires up all the engines.
QXDownloadEngine& QXAppMgrCore::downloadEngine() { return sharedInstance().downloadEngine_; }
QXAppBrowserEngine& QXAppMgrCore::appBrowserEngine() { return sharedInstance().appBrowserEngine_; }
QXInstallPkgEngine& QXAppMgrCore::installPkgEngine() { return sharedInstance().installPkgEngine_; }
QXUpdateEngine& QXAppMgrCore::updateEngine() { return sharedInstance().updateEngine_; }
std::shared_ptr<QXAppWrapEngine> QXAppMgrCore::appWrapEngine() {
  return sharedInstance().appWrapEngine_;
}

void QXAppMgrCore::start() {
  bool recoveredNow = false;
  std::call_once(recovered_, [&] {
    recoverInterruptedWork();
    recoveredNow = true;
  });
  // The recovery has just read the queue file: a second read would find nothing new.
  if (!recoveredNow) downloadEngine_.loadDownloadingCfgAysn();
  // Every call reloads the registry, the first one included; a reload already running merges the
  // request.
  appBrowserEngine_.reloadAllAppsAsyn();
}

// Runs once, before this process queues any installation, so no copy in use is removed.
void QXAppMgrCore::recoverInterruptedWork() {
  // Leftover copies are removed before anything is queued. Then the interrupted installations are
  // taken, the download queue is read and its completed files are finished, all on the calling
  // thread.
  QXMobileInstallation::removeLeftoverCopies();
  auto interrupted = installPkgEngine_.takeInterrupted();
  downloadEngine_.loadDownloadingCfg();
  downloadEngine_.finishWholeFiles();
  // The install queue is started, in the background on the default queue, only when some
  // interrupted installation is retried.
  if (!interrupted.retried.empty())
    qx::globalQueue(qx::QueuePriority::Default).async([this] {
      installPkgEngine_.BeginInstallInQueue(true);
    });
  // Stored last, so interruptedInstallations returns a default Interrupted until recovery has
  // finished.
  std::lock_guard lock(interruptedMutex_);
  interrupted_ = std::move(interrupted);
}

QXInstallPkgEngine::Interrupted QXAppMgrCore::interruptedInstallations() const {
  std::lock_guard lock(interruptedMutex_);
  // Returns a copy, so callers never hold interruptedMutex_.
  return interrupted_;
}

void QXAppMgrCore::handOff(const QXDownloadRecordPtr& record) {
  installPkgEngine_.addPkgRecord(record);
  installPkgEngine_.addInstallingRecord(record);
}

void QXAppMgrCore::fetchStart(const qx::HttpRequestPtr&, const QXDownloadRecordPtr& record) {
  // A null record, or one without an identifier, prepares nothing.
  if (auto identifier = record ? record->identifier.get() : std::nullopt)
    appWrapEngine_->prepareWrap(*identifier);
}

void QXAppMgrCore::fetchComplete(const qx::HttpRequestPtr&, const QXDownloadRecordPtr& record) {
  if (!record) return;
  if (auto identifier = record->identifier.get())
    updateEngine_.finishDownloadWithIdentifier(*identifier);
  // The lambda holds the record pointer, which keeps the record alive until the queued
  // installation runs.
  qx::globalQueue(qx::QueuePriority::Default).async([this, record] {
    installPkgEngine_.installQueuedRecord(record, true);
  });
}

void QXAppMgrCore::installComplete(const QXDownloadRecordPtr&) {
  // The registry learns of the new application only through a full reload.
  appBrowserEngine_.reloadAllAppsAsyn();
}

void QXAppMgrCore::unInstallComplete(const std::string& identifier) {
  // Only the registry entry is dropped; no reload is started.
  appBrowserEngine_.removeApp(identifier);
}

void QXAppMgrCore::didReloadApp(const std::string& identifier, const qx::Value&) {
  appWrapEngine_->reloadAppCate(identifier);
}

void QXAppMgrCore::finishRloadApps() {
  auto gameIDs = appWrapEngine_->getGameIDs();
  // Nothing is refreshed when the classification engine holds no game IDs.
  if (!gameIDs.empty()) appWrapEngine_->reloadHasTypes(gameIDs);
}

void QXAppMgrCore::registerDelegate(const std::shared_ptr<qx::EngineObserver>& observer,
                                    int engineTypes) {
  // An observer is registered only with engines whose type engineTypes selects and whose delegate
  // interface it implements; other combinations are skipped silently.
  if (hasType(QXEngineTypeDownload, engineTypes))
    if (auto download = std::dynamic_pointer_cast<QXDownloadDelegate>(observer))
      downloadEngine_.registerDelegate(std::move(download));
  if (hasType(QXEngineTypeInstall, engineTypes))
    if (auto install = std::dynamic_pointer_cast<QXInstallDelegate>(observer))
      installPkgEngine_.registerDelegate(std::move(install));
  if (hasType(QXEngineTypeAppBrowser, engineTypes))
    if (auto browser = std::dynamic_pointer_cast<QXAppBrowserDelegate>(observer))
      appBrowserEngine_.registerDelegate(std::move(browser));
  if (hasType(QXEngineTypeUpdate, engineTypes))
    if (auto update = std::dynamic_pointer_cast<QXUpdateDelegate>(observer))
      updateEngine_.registerDelegate(std::move(update));
}

void QXAppMgrCore::removeDelegate(const qx::EngineObserver* observer, int engineTypes) {
  // Mirrors registerDelegate with raw pointers, so the caller need not hold a shared_ptr.
  if (hasType(QXEngineTypeDownload, engineTypes))
    if (auto download = dynamic_cast<const QXDownloadDelegate*>(observer))
      downloadEngine_.removeDelegate(download);
  if (hasType(QXEngineTypeInstall, engineTypes))
    if (auto install = dynamic_cast<const QXInstallDelegate*>(observer))
      installPkgEngine_.removeDelegate(install);
  if (hasType(QXEngineTypeAppBrowser, engineTypes))
    if (auto browser = dynamic_cast<const QXAppBrowserDelegate*>(observer))
      appBrowserEngine_.removeDelegate(browser);
  if (hasType(QXEngineTypeUpdate, engineTypes))
    if (auto update = dynamic_cast<const QXUpdateDelegate*>(observer))
      updateEngine_.removeDelegate(update);
}
