/*
 * Keeps one install observer for the whole process. Once registered with the app manager core, it
 * forwards each finished installation's display name and server game id to the global notifier,
 * passing empty strings for absent values.
 */
#include "apps/install_notices.h"

#include <memory>

#include "apps/app_mgr_core.h"
#include "core/global_notifier.h"

namespace qx {
namespace {

class InstallNotices final : public QXInstallDelegate {
 public:
  void installComplete(const QXDownloadRecordPtr& record) override {
    QXGlobalNotifier::sharedGlobalNotifier()->installComplete(record->displayName.get().value_or(""),
                                                              record->serverGameID.get().value_or(""));
  }
};

std::shared_ptr<InstallNotices>& observer() {
  // Allocated and never destroyed, so attach and detach always refer to the same observer object.
  static auto* instance = new std::shared_ptr<InstallNotices>(std::make_shared<InstallNotices>());
  return *instance;
}

}  // namespace

void attachInstallNotices() { QXAppMgrCore::sharedInstance().registerDelegate(observer(), QXEngineTypeInstall); }

void detachInstallNotices() { QXAppMgrCore::sharedInstance().removeDelegate(observer().get(), QXEngineTypeInstall); }

}  // namespace qx
