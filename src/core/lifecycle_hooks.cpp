#include "core/lifecycle_hooks.h"

#include "core/util_file.h"
#include "core/zanbo_util.h"
#include "stats/crash_capture.h"

namespace qx {

LifecycleHooks defaultLifecycleHooks() {
  LifecycleHooks hooks;
  hooks.installCrashHandler = [] {
    installCrashHandlers(QXUtilFile::dataPath("crash.log"), QXZanboUtil::getDevicePostInfo());
  };
  // Not connected yet; each is filled in when its subsystem lands:
  // pushMainScreen (main window), checkVersion (client upgrade check), startAppMgrCore,
  // postLog (activation and crash reports), updateAll (server synchronisation),
  // start/stopNetStateListener (network-state listener), saveDownloadQueue (download engine),
  // saveAppSizes (installed-application registry), uploadStatistics and addLog (event
  // collector), cleanOutTimeCache (data validity cache), flushImageMemory (image cache),
  // attach/detachGlobalNotifier (download and install engines), setDefaultUserAgent (transfer
  // facility), canOpenApp/openApp (registry), addPlayedApp (recently played history).
  return hooks;
}

LifecycleHooks& lifecycleHooks() {
  static LifecycleHooks* hooks = new LifecycleHooks(defaultLifecycleHooks());
  return *hooks;
}

}  // namespace qx
