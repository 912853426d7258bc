#include "apps/app_mgr_core.h"

#include "apps/download_engine.h"

QXAppMgrCore& QXAppMgrCore::sharedInstance() {
  static QXAppMgrCore* instance = new QXAppMgrCore();  // never destroyed
  return *instance;
}

// The engines are obtained in the order registry, download, install, update, classification;
// only the download engine exists so far.
QXAppMgrCore::QXAppMgrCore() : downloadEngine_(QXDownloadEngine::downloadEngine()) {
  downloadEngine_.setDelegate(this);
}

QXDownloadEngine& QXAppMgrCore::downloadEngine() { return sharedInstance().downloadEngine_; }

void QXAppMgrCore::start() { downloadEngine_.loadDownloadingCfgAysn(); }

void QXAppMgrCore::registerDelegate(const std::shared_ptr<qx::EngineObserver>& observer, int engineTypes) {
  if (hasType(QXEngineTypeDownload, engineTypes))
    if (auto download = std::dynamic_pointer_cast<QXDownloadDelegate>(observer))
      downloadEngine_.registerDelegate(std::move(download));
}

void QXAppMgrCore::removeDelegate(const qx::EngineObserver* observer, int engineTypes) {
  if (hasType(QXEngineTypeDownload, engineTypes))
    if (auto download = dynamic_cast<const QXDownloadDelegate*>(observer))
      downloadEngine_.removeDelegate(download);
}
