/*
 * Registers one Listener with QXAppMgrCore for download, install and app-browser events and
 * forwards each event to the matching EngineHandlers function. The handlers live in a shared block
 * that queued main-queue tasks also hold. stop() can therefore empty it in place, and tasks
 * already posted then find empty functions and do nothing. EngineEvents owns the listener and
 * stops it in its destructor.
 */
#include "hosts/gtk/screens/engine_events.h"

#include "apps/app_mgr_core.h"
#include "platform/platform.h"

namespace qx::gtk_host {

class EngineEvents::Listener final : public QXDownloadDelegate,
                                     public QXInstallDelegate,
                                     public QXAppBrowserDelegate {
 public:
  // Register and remove both use this mask, so the core drops exactly the types it was given.
  static constexpr int kTypes = QXEngineTypeDownload | QXEngineTypeInstall | QXEngineTypeAppBrowser;

  explicit Listener(EngineHandlers handlers)
      : handlers_(std::make_shared<EngineHandlers>(std::move(handlers))) {}

  // Main thread: later deliveries find no handlers.
  void stop() { *handlers_ = {}; }

  // Download events already arrive on the main queue.
  void fetchHeader(const qx::HttpRequestPtr&, const QXDownloadRecordPtr& record) override {
    call(handlers_->header, record);
  }
  void fetchReceiveData(const qx::HttpRequestPtr&, const QXDownloadRecordPtr& record) override {
    call(handlers_->receiveData, record);
  }
  void fetchComplete(const qx::HttpRequestPtr&, const QXDownloadRecordPtr& record) override {
    call(handlers_->complete, record);
  }
  void fetchFailed(const qx::HttpRequestPtr&, const QXDownloadRecordPtr& record) override {
    call(handlers_->failed, record);
  }

  void installBegin(const QXDownloadRecordPtr& record) override {
    onMain([record](EngineHandlers& h) { call(h.installBegin, record); });
  }
  void installComplete(const QXDownloadRecordPtr& record) override {
    onMain([record](EngineHandlers& h) { call(h.installComplete, record); });
  }
  void unInstallComplete(const std::string& identifier) override {
    onMain([identifier](EngineHandlers& h) {
      if (h.unInstallComplete) h.unInstallComplete(identifier);
    });
  }
  void finishRloadApps() override {
    onMain([](EngineHandlers& h) {
      if (h.registryReloaded) h.registryReloaded();
    });
  }

 private:
  // Each handler is optional; an empty one skips the event.
  static void call(const EngineHandlers::RecordHandler& handler, const QXDownloadRecordPtr& r) {
    if (handler) handler(r);
  }
  // The task copies the shared pointer, so the handler block outlives the listener for as long as
  // tasks are still queued.
  void onMain(std::function<void(EngineHandlers&)> deliver) {
    platform().mainQueue->post(
        [handlers = handlers_, deliver = std::move(deliver)] { deliver(*handlers); });
  }

  std::shared_ptr<EngineHandlers> handlers_;
};

EngineEvents::EngineEvents(EngineHandlers handlers)
    : listener_(std::make_shared<Listener>(std::move(handlers))) {
  QXAppMgrCore::sharedInstance().registerDelegate(listener_, Listener::kTypes);
}

// The listener is removed from the core first, so no new events arrive. The handlers are then
// emptied, so queued tasks run nothing. A second call returns at once because listener_ is null.
void EngineEvents::stop() {
  if (!listener_) return;
  QXAppMgrCore::sharedInstance().removeDelegate(listener_.get(), Listener::kTypes);
  listener_->stop();
  listener_.reset();
}

}  // namespace qx::gtk_host
