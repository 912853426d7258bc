#include "apps/app_mgr_core.h"

#include "apps/app_wrap_engine.h"
#include "apps/download_engine.h"
#include "apps/update_engine.h"

QXAppMgrCore& QXAppMgrCore::sharedInstance() {
  static QXAppMgrCore* instance = new QXAppMgrCore();  // never destroyed
  return *instance;
}

// The engines are obtained in the order registry, download, install, update, classification;
// the registry and install engines do not exist yet.
QXAppMgrCore::QXAppMgrCore()
    : downloadEngine_(QXDownloadEngine::downloadEngine()),
      updateEngine_(QXUpdateEngine::updateEngine()),
      appWrapEngine_(QXAppWrapEngine::sharedInstance()) {
  downloadEngine_.setDelegate(this);
  updateEngine_.setDelegate(this);
}

QXDownloadEngine& QXAppMgrCore::downloadEngine() { return sharedInstance().downloadEngine_; }

std::shared_ptr<QXAppWrapEngine> QXAppMgrCore::appWrapEngine() { return sharedInstance().appWrapEngine_; }

QXUpdateEngine& QXAppMgrCore::updateEngine() { return sharedInstance().updateEngine_; }

void QXAppMgrCore::fetchComplete(const qx::HttpRequestPtr&, const QXDownloadRecordPtr& record) {
  if (auto identifier = record ? record->identifier.get() : std::nullopt) updateEngine_.finishDownloadWithIdentifier(*identifier);
}

void QXAppMgrCore::fetchStart(const qx::HttpRequestPtr&, const QXDownloadRecordPtr& record) {
  if (auto identifier = record ? record->identifier.get() : std::nullopt) appWrapEngine_->prepareWrap(*identifier);
}

void QXAppMgrCore::start() { downloadEngine_.loadDownloadingCfgAysn(); }

void QXAppMgrCore::registerDelegate(const std::shared_ptr<qx::EngineObserver>& observer, int engineTypes) {
  if (hasType(QXEngineTypeDownload, engineTypes))
    if (auto download = std::dynamic_pointer_cast<QXDownloadDelegate>(observer))
      downloadEngine_.registerDelegate(std::move(download));
  if (hasType(QXEngineTypeUpdate, engineTypes))
    if (auto update = std::dynamic_pointer_cast<QXUpdateDelegate>(observer))
      updateEngine_.registerDelegate(std::move(update));
}

void QXAppMgrCore::removeDelegate(const qx::EngineObserver* observer, int engineTypes) {
  if (hasType(QXEngineTypeDownload, engineTypes))
    if (auto download = dynamic_cast<const QXDownloadDelegate*>(observer))
      downloadEngine_.removeDelegate(download);
  if (hasType(QXEngineTypeUpdate, engineTypes))
    if (auto update = dynamic_cast<const QXUpdateDelegate*>(observer))
      updateEngine_.removeDelegate(update);
}
