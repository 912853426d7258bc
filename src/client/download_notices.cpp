#include "client/download_notices.h"

#include "apps/download_engine.h"
#include "client/global_notifier.h"

namespace qx {
namespace {

class DownloadNotices final : public QXDownloadDelegate {
 public:
  void fetchComplete(const HttpRequestPtr&, const QXDownloadRecordPtr& record) override {
    QXGlobalNotifier::sharedGlobalNotifier()->fetchComplete(
        record->displayName.get().value_or(""), record->serverGameID.get().value_or(""));
  }
};

const std::shared_ptr<DownloadNotices>& notices() {
  static auto* instance = new std::shared_ptr<DownloadNotices>(std::make_shared<DownloadNotices>());
  return *instance;
}

}  // namespace

void attachNotifierToDownloads() { QXDownloadEngine::downloadEngine().registerDelegate(notices()); }

void detachNotifierFromDownloads() {
  QXDownloadEngine::downloadEngine().removeDelegate(notices().get());
}

}  // namespace qx
