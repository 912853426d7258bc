// What the client tells every page: package states and the configuration.

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "core/dispatch_queue.h"
#include "core/task_queue.h"
#include "platform/platform.h"
#include "web/api_bridge_manager.h"
#include "web/browser.h"
#include "web/page_trust.h"
#include "web/script_value.h"
#include "web/util_page_app.h"
#include "web/web_view_manager.h"

namespace {

// Sends the script to pages and also tells the browser screen, which is called on the foreground
// task queue.
void tellPages(const std::string& identifier, const std::string& version, int state) {
  QXApiBridgeManager::broadcast(QXApiBridgeManager::stateChangeScript(identifier, version, state));
  QXTaskQueue::sharedInstance().foreground([state, identifier, version] {
    QXBrowser::sharedInstance().appStateChange(state, identifier, version);
  });
}

std::string gameIDOf(const std::string& identifier, const std::string& version) {
  // When no game ID can be built, an empty one is used rather than skipping the state lookup.
  return QXDownloadRecord::createGameID(identifier, version).value_or("");
}

}  // namespace

std::string QXApiBridgeManager::stateChangeScript(const std::string& identifier,
                                                  const std::string& version, int state) {
  // The guard makes pages without the client object or its handler skip the call without an error.
  return "if(window.KestrixClient && KestrixClient.onDownloadStateChange) "
         "KestrixClient.onDownloadStateChange(" +
         qx::scriptLiteral(identifier) + "," + qx::scriptLiteral(version) + "," +
         std::to_string(state) + ");";
}

void QXApiBridgeManager::broadcast(const std::string& script) {
  // The registry is read on the main queue, so a background task never holds a web view.
  qx::platform().mainQueue->post([script] {
    for (const auto& view : QXWebViewManager::sharedInstance().webViewList()) {
      // Trust is checked per view at evaluation time, so the decision uses the page shown at that
      // moment.
      if (QXPageTrust::isTrustedPage(view->currentUrl())) view->evaluateScript(script);
    }
  });
}

void QXApiBridgeManager::appStateChange(const std::string& identifier, const std::string& version) {
  // The state lookup runs as a background task, and tellPages then moves the script to the main
  // queue.
  QXTaskQueue::sharedInstance().background([identifier, version] {
    tellPages(
        identifier, version,
        QXUtilPageApp::getStateWithGameID(gameIDOf(identifier, version), version, identifier));
  });
}

void QXApiBridgeManager::InstallFinish(const std::string& identifier, const std::string& version) {
  qx::globalQueue(qx::QueuePriority::Default).async([identifier, version] {
    // Whether the application can be opened is asked on a default-priority global queue, off the
    // main queue.
    bool opens = QXAppMgrCore::appBrowserEngine().isCanOpenApp(identifier);
    tellPages(identifier, version, opens ? QXPackageStateInstalled : QXPackageStateInstalledNoOpen);
  });
}

qx::Value QXApiBridgeManager::getConfigString() {
  return qx::Map{{"flowControl", QXBrowser::sharedInstance().isFlowControlOn()}};
}

void QXApiBridgeManager::configChange() {
  // The guard has the same purpose as in stateChangeScript, so pages without setConfig ignore the
  // broadcast.
  broadcast("if(window.KestrixClient && KestrixClient.setConfig) " +
            qx::scriptCall("KestrixClient.setConfig", getConfigString()) + ";");
}
