/*
 * Builds the default table of life-cycle hooks and installs it. Each named step is bound to the
 * subsystem singleton or function that performs it. Every hook is a capture-free lambda that looks
 * up its singleton only when called, so building the table touches no subsystem. pushMainScreen is
 * left unset here.
 */
#include "client/client_hooks.h"

#include "apps/app_browser_engine.h"
#include "apps/app_file_size_manager.h"
#include "apps/app_history_manager.h"
#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "client/download_notices.h"
#include "client/install_notices.h"
#include "client/registry_records.h"
#include "data/data_valid_cache.h"
#include "data/image_cache.h"
#include "net/http/http_request.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "stats/log_collect.h"
#include "stats/net_state_listener.h"
#include "stats/post_log.h"
#include "sync/check_version.h"
#include "sync/local_pages.h"
#include "sync/update_data_manager.h"

namespace qx {

LifecycleHooks defaultLifecycleHooks() {
  LifecycleHooks hooks;
  hooks.installCrashHandler = [] {
    // Without a crash reporter on the platform the hook does nothing. The crash log path and
    // device information are passed at installation.
    if (platform().crashReporter) {
      platform().crashReporter->install(QXPostLog::getCrashLogPath(),
                                        QXZanboUtil::getDevicePostInfo());
    }
  };
  hooks.checkVersion = [] { QXCheckVersion::sharedCheckVersion().checkVersion(); };
  hooks.postLog = [](int kind) { QXPostLog::postLog(kind); };
  hooks.updateAll = [] { QXUpdateDataManager::updateAll(); };
  hooks.startNetStateListener = [] { QXNetStateListener::start(); };
  hooks.stopNetStateListener = [] { QXNetStateListener::stop(); };
  // Statistics are uploaded by stopping log collection.
  hooks.uploadStatistics = [] { QXLogCollect::stop(); };
  hooks.addLog = [](std::string_view record) { QXLogCollect::addLogWithKey(record); };
  hooks.cleanOutTimeCache = [] { QXDataValidCache::defaultCache().cleanOutTimeCache(); };
  hooks.setDefaultUserAgent = [](const std::string& agent) {
    HttpRequest::setDefaultUserAgentString(agent);
  };
  hooks.unpackLocalPages = [] { unZipLocalHtml(); };
  hooks.startAppMgrCore = [] { QXAppMgrCore::sharedInstance().start(); };
  hooks.saveDownloadQueue = [] { QXAppMgrCore::downloadEngine().updateDownloadingCfgAysn(); };
  // Attaches the three notifier sets in this order; the detach hook removes them in the same
  // order.
  hooks.attachGlobalNotifier = [] {
    attachNotifierToDownloads();
    attachInstallNotices();
    attachRegistryRecords();
  };
  hooks.detachGlobalNotifier = [] {
    detachNotifierFromDownloads();
    detachInstallNotices();
    detachRegistryRecords();
  };
  hooks.saveAppSizes = [] { QXAppFileSizeManager::sharedAppFileSizeManager().updateAppSizeCfg(); };
  hooks.saveCaches = [] { QXDataValidCache::flushAll(); };
  // Both app hooks go through the browser engine held by QXAppMgrCore and return its answer.
  hooks.canOpenApp = [](const std::string& identifier) {
    return QXAppMgrCore::appBrowserEngine().isCanOpenApp(identifier);
  };
  hooks.openApp = [](const std::string& identifier) {
    return QXAppMgrCore::appBrowserEngine().openApp(identifier);
  };
  hooks.addPlayedApp = [](const std::string& identifier) {
    QXAppHistoryManager::sharedInstance().addApp(identifier);
  };
  // The image cache belongs to the main queue; the memory warning arrives on a global one.
  hooks.flushImageMemory = [] {
    platform().mainQueue->post([] { QXImageCache::sharedInstance().flushMemory(); });
  };
  // Not connected yet: pushMainScreen (main window).
  return hooks;
}

// Assigns the whole table, replacing any hook set earlier, pushMainScreen included, so such hooks
// must be set after this call.
void connectClientHooks() { lifecycleHooks() = defaultLifecycleHooks(); }

}  // namespace qx
