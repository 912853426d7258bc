#include "core/lifecycle_hooks.h"

#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "apps/download_notices.h"
#include "core/util_file.h"
#include "core/zanbo_util.h"
#include "net/data_valid_cache.h"
#include "net/http/http_request.h"
#include "stats/crash_capture.h"

namespace qx {

LifecycleHooks defaultLifecycleHooks() {
  LifecycleHooks hooks;
  hooks.installCrashHandler = [] {
    installCrashHandlers(QXUtilFile::dataPath("crash.log"), QXZanboUtil::getDevicePostInfo());
  };
  hooks.cleanOutTimeCache = [] { QXDataValidCache::defaultCache().cleanOutTimeCache(); };
  hooks.setDefaultUserAgent = [](const std::string& agent) { HttpRequest::setDefaultUserAgentString(agent); };
  hooks.startAppMgrCore = [] { QXAppMgrCore::sharedInstance().start(); };
  hooks.saveDownloadQueue = [] { QXAppMgrCore::downloadEngine().updateDownloadingCfgAysn(); };
  hooks.attachGlobalNotifier = [] { attachNotifierToDownloads(); };
  hooks.detachGlobalNotifier = [] { detachNotifierFromDownloads(); };
  // Not connected yet; each is filled in here when its subsystem lands:
  // pushMainScreen (main window), checkVersion (client upgrade check),
  // postLog (activation and crash reports), updateAll (server synchronisation),
  // start/stopNetStateListener (network-state listener),
  // saveAppSizes (installed-application registry), uploadStatistics and addLog (event
  // collector), flushImageMemory (image cache), the install engine's part of
  // attach/detachGlobalNotifier, canOpenApp/openApp (registry), addPlayedApp (recently played
  // history).
  return hooks;
}

LifecycleHooks& lifecycleHooks() {
  static LifecycleHooks* hooks = new LifecycleHooks(defaultLifecycleHooks());
  return *hooks;
}

}  // namespace qx
