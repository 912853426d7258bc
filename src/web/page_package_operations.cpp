// Page operations on game packages: download, install, pause, resume, open, states and lists.

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "apps/update_engine.h"
#include "core/dispatch_queue.h"
#include "core/task_queue.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "web/api_bridge.h"
#include "web/api_bridge_manager.h"
#include "web/browser.h"
#include "web/page_game_info.h"
#include "web/page_operations.h"
#include "web/util_page_app.h"

namespace qx::page {
namespace {

// Both parts are read as text, so a numeric versionName such as 2 works; when createGameID gives
// nothing, the id is empty.
std::string gameIDOf(const QXPageCall& call) {
  return QXDownloadRecord::createGameID(call.text("identifier"), call.text("versionName"))
      .value_or("");
}

}  // namespace

void downloadApp(const QXPageCall& call) {
  QXPageGameInfo info;
  // A present jsonObj wins over flat args even when it is no map; info then stays empty and the
  // download ends with a notice.
  if (call.arg("jsonObj")) {
    auto game = QXPageGameInfo::gameMapOf(call.arg("jsonObj"));
    if (game) {
      info = QXPageGameInfo::fromGameMap(*game);
      // The game map is captured by value, so the background task does not depend on this call's
      // locals.
      globalQueue(QueuePriority::Background).async([identifier = info.identifier, game = *game] {
        QXApiBridgeManager::updateCateToLocal(identifier, game);
      });
    }
  } else {
    info = QXPageGameInfo::fromFlatArgs(call);
  }
  // Without an identifier no record is made; the notice names the game by whatever name was read.
  if (info.identifier.empty()) {
    platform().notices->showProgress("启动下载失败: " + info.name);
    return;
  }
  QXUtilPageApp::downloadAPP(info.downloadRecord());
}

void installApp(const QXPageCall& call) { QXUtilPageApp::installPkgWithGameID(gameIDOf(call)); }

void getPackageState(const QXPageCall& call) {
  auto gameID = gameIDOf(call);
  auto state =
      QXUtilPageApp::getStateWithGameID(gameID, call.text("versionName"), call.text("identifier"));
  Map reply{{"state", static_cast<int>(state)}};
  if (state == QXPackageStatePaused) {
    auto record = QXAppMgrCore::downloadEngine().getDownloadRecordWithGameID(gameID);
    // Only a paused state reports cursize, the length downloaded so far, or 0 when the engine has
    // no record for the id.
    reply.set("cursize", record ? record->tempLenth.load() : 0);
  }
  QXApiBridge::callbackJSWithCallbackId(call, Value(std::move(reply)));
}

void stopDownloadTask(const QXPageCall& call) { QXUtilPageApp::pauseWithGameID(gameIDOf(call)); }

void resumeDownloadTask(const QXPageCall& call) { QXUtilPageApp::resumeWithGameID(gameIDOf(call)); }

void startupNativeApp(const QXPageCall& call) { QXUtilPageApp::openApp(call.text("identifier")); }

void getInstalledAppsAsync(const QXPageCall& call) {
  QXTaskQueue::sharedInstance().background(
      [reply = QXApiBridge::callbackJSWithCallbackIdOnMainThread(call)] {
        Array apps;
        for (const auto& info : QXAppMgrCore::appBrowserEngine().getAppsList()) {
          // Each installed application gives pkgName and versionName, with versionCode fixed at 0;
          // missing values become empty text.
          apps.push_back(Map{
              {"versionCode", 0},
              {"pkgName", QXAppBrowserEngine::getIdentifierWithInfo(info).value_or("")},
              {"versionName", QXAppBrowserEngine::getVersionStringWithInfo(info).value_or("")},
          });
        }
        reply(Map{{"apps", std::move(apps)}});
      });
}

void getCurDownloadingTasksAsync(const QXPageCall& call) {
  QXTaskQueue::sharedInstance().background(
      [reply = QXApiBridge::callbackJSWithCallbackIdOnMainThread(call)] {
        Map tasks;
        for (const auto& record : QXAppMgrCore::downloadEngine().getDownloadList()) {
          // Tasks are keyed by game id, each with its downloaded and total length.
          tasks.set(record->gameID.get().value_or(""),
                    Map{{"progress", record->tempLenth.load()},
                        {"fileLength", record->contentLenth.load()}});
        }
        reply(std::move(tasks));
      });
}

void setCurrentDownloadInfo(const QXPageCall& call) {
  auto game = QXPageGameInfo::gameMapOf(call.arg("info"));
  if (!game || !game->find("packageName")) return;
  auto info = QXPageGameInfo::fromGameMap(*game);
  // A game without a version is shown as version "1.0".
  if (info.version.empty()) info.version = "1.0";
  auto record = info.downloadRecord();
  // The page's description goes only into a new record, so an offered record keeps its own; the
  // publish and web-game addresses are set on either.
  if (!QXAppMgrCore::updateEngine().getRecordWithIdentifier(info.identifier))
    record->description.set(info.description);
  record->publishUrl.set(info.publishUrl);
  record->webGameUrl.set(info.webGameUrl);
  QXBrowser::sharedInstance().setCurDownloadInfo(record);
}

}  // namespace qx::page
