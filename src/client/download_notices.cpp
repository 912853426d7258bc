/*
 * Relays each finished download from the download engine to the shared global notifier through a
 * DownloadNotices observer that attach and detach both request from the service registry.
 */
#include "client/download_notices.h"

#include "apps/download_engine.h"
#include "client/global_notifier.h"
#include "core/services.h"

namespace qx {
namespace {

class DownloadNotices final : public QXDownloadDelegate {
 public:
  void fetchComplete(const HttpRequestPtr&, const QXDownloadRecordPtr& record) override {
    // A missing display name or server game id is passed on as an empty string, so the notice
    // still appears.
    QXGlobalNotifier::sharedGlobalNotifier()->fetchComplete(
        record->displayName.get().value_or(""), record->serverGameID.get().value_or(""));
  }
};

std::shared_ptr<DownloadNotices> notices() {
  return qx::services().shared<DownloadNotices>([] { return std::make_shared<DownloadNotices>(); });
}

}  // namespace

void attachNotifierToDownloads() { QXDownloadEngine::downloadEngine().registerDelegate(notices()); }

void detachNotifierFromDownloads() {
  // Removal goes by raw pointer, so it matches the registered observer only when the registry
  // hands back that same instance.
  QXDownloadEngine::downloadEngine().removeDelegate(notices().get());
}

}  // namespace qx
