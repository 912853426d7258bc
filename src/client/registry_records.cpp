/*
 * Turns the installed-application registry into three statistics records whenever the registry
 * finishes reloading. The records are the mapped game ids joined by underscores with their count,
 * the ids whose app cannot be opened with their count, and every app as name_identifier_version
 * joined by pipes. A RegistryRecords observer from the service registry calls writeRegistryRecords
 * on each reload.
 */
#include "client/registry_records.h"

#include <memory>
#include <string>

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/app_wrap_engine.h"
#include "core/services.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace qx {
namespace {

class RegistryRecords final : public QXAppBrowserDelegate {
 public:
  void finishRloadApps() override { writeRegistryRecords(); }
};

std::shared_ptr<RegistryRecords> observer() {
  return services().shared<RegistryRecords>([] { return std::make_shared<RegistryRecords>(); });
}

}  // namespace

void writeRegistryRecords() {
  auto& registry = QXAppMgrCore::appBrowserEngine();
  auto wraps = QXAppMgrCore::appWrapEngine();
  std::string games, failed, apps;
  int gameCount = 0, failedCount = 0;
  for (const Value& info : registry.getAppsList()) {
    std::string identifier = QXAppBrowserEngine::getIdentifierWithInfo(info).value_or("");
    if (!apps.empty()) apps += "|";
    apps += QXAppBrowserEngine::getAppNameWithInfo(info).value_or("") + "_" + identifier + "_" +
            QXAppBrowserEngine::getVersionStringWithInfo(info).value_or("");
    auto gameID = wraps->gameIDWithIdentifier(identifier);
    // An app without a game id still enters the app list but is left out of both game records.
    if (!gameID) continue;
    // The post-increment puts a separator before every id but the first: ids 7 and 9 give "7_9"
    // with a count of 2.
    games += (gameCount++ ? "_" : "") + *gameID;
    if (!registry.isCanOpenApp(identifier)) {
      // Each failed id gets a trailing underscore, so ids 12 and 34 leave "12_34_", and the step
      // after the loop trims it to "12_34".
      failed += *gameID + "_";
      ++failedCount;
    }
  }
  if (failed.size() >= 3) failed.pop_back();
  QXLogCollect::addLogWithFormat(events::kGameList, {games, gameCount});
  QXLogCollect::addLogWithFormat(events::kOpenFailed, {failed, failedCount});
  QXLogCollect::addLogWithFormat(events::kAppList, {apps});
}

void attachRegistryRecords() {
  QXAppMgrCore::sharedInstance().registerDelegate(observer(), QXEngineTypeAppBrowser);
}

void detachRegistryRecords() {
  QXAppMgrCore::sharedInstance().removeDelegate(observer().get(), QXEngineTypeAppBrowser);
}

}  // namespace qx
