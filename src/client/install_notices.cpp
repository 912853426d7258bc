/*
 * Relays finished installations to the global notifier through an InstallNotices observer taken
 * from the service registry. That observer is registered with the app manager under the install
 * engine type.
 */
#include "client/install_notices.h"

#include <memory>

#include "apps/app_mgr_core.h"
#include "apps/install_pkg_engine.h"
#include "client/global_notifier.h"
#include "core/services.h"

namespace qx {
namespace {

class InstallNotices final : public QXInstallDelegate {
 public:
  // Only an installation the device accepted is announced: a refused package must not read as
  // installed.
  void installComplete(const QXDownloadRecordPtr& record) override {
    // A result of 0 for the record's game id means accepted; any other value returns before the
    // notice and its record.
    if (QXAppMgrCore::installPkgEngine().lastInstallResultWithGameID(record->gameID.get()) != 0)
      return;
    // A missing name or server game id becomes an empty string.
    QXGlobalNotifier::sharedGlobalNotifier()->installComplete(
        record->displayName.get().value_or(""), record->serverGameID.get().value_or(""));
  }
};

std::shared_ptr<InstallNotices> observer() {
  return qx::services().shared<InstallNotices>([] { return std::make_shared<InstallNotices>(); });
}

}  // namespace

void attachInstallNotices() {
  QXAppMgrCore::sharedInstance().registerDelegate(observer(), QXEngineTypeInstall);
}

void detachInstallNotices() {
  // Attach and detach must both name QXEngineTypeInstall and the same registry instance for the
  // removal to find the observer.
  QXAppMgrCore::sharedInstance().removeDelegate(observer().get(), QXEngineTypeInstall);
}

}  // namespace qx
