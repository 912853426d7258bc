/*
 * Asks the portal's upgrade page whether a newer client exists, either silently or with an
 * indicator; the request's tag tells which. A non-empty JSON map in the answer becomes a download
 * record for this app, kept in selfDownloadRecord_. That record is offered in an alert whose
 * confirm action calls acceptOffer, which queues either the update engine's record for this app or
 * the built one. With the indicator, the outcome is shown as a progress notice and a failure
 * raises a retry alert; a silent failure is dropped.
 */
#include "sync/check_version.h"

#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "apps/update_engine.h"
#include "base/value_json.h"
#include "core/main_bundle.h"
#include "core/services.h"
#include "core/string_table.h"
#include "net/http/http_request.h"
#include "net/portal_url.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"

namespace {

class CheckDelegate final : public qx::HttpRequestDelegate {
 public:
  void requestFinished(const qx::HttpRequestPtr& request) override {
    // The delegate holds no state and forwards to the shared checker, which is why one static
    // delegate can serve every check.
    QXCheckVersion::sharedCheckVersion().requestFinished(request);
  }
  void requestFailed(const qx::HttpRequestPtr& request) override {
    QXCheckVersion::sharedCheckVersion().requestFailed(request);
  }
};

QXDownloadRecordPtr recordFromOffer(const qx::Value& offer) {
  auto record = std::make_shared<QXDownloadRecord>();
  // A key that is missing or not a text comes back absent rather than as an empty string.
  const auto text = [&offer](const char* key) -> std::optional<std::string> {
    return offer[key].stringValue();
  };
  record->url.set(text("appUrl"));
  record->displayName.set(QXMainBundle::getDisplayName());
  // Built from this app's bundle identifier and the offered versionName, so each offered version
  // gets its own id.
  record->gameID.set(
      QXDownloadRecord::createGameID(QXMainBundle::getIdentifier(), text("versionName")));
  record->identifier.set(QXMainBundle::getIdentifier());
  record->iconUrl.set(text("iconUrl"));
  record->versionString.set(text("versionName"));
  record->contentLenth = static_cast<std::uint64_t>(offer["size"].asInt());
  return record;
}

}  // namespace

QXCheckVersion::QXCheckVersion()
    : upgradeRecordLookup_([](const std::string& identifier) {
        return QXAppMgrCore::updateEngine().getRecordWithIdentifier(identifier);
      }) {}

QXCheckVersion& QXCheckVersion::sharedCheckVersion() {
  return *qx::services().shared<QXCheckVersion>([] { return new QXCheckVersion(); });
}

void QXCheckVersion::checkVersion() { checkVersionWithTag(kSilent); }

void QXCheckVersion::checkVersionAndShowIndicator() {
  checkVersionWithTag(kWithIndicator);
  // The indicator is posted to the main queue after the request has already been started.
  qx::platform().mainQueue->post([] { qx::platform().notices->showIndicator("正在检查升级..."); });
}

void QXCheckVersion::checkVersionWithTag(int tag) {
  const std::string extra = "vc=" + QXMainBundle::getVersion().value_or("") +
                            "&api_version=" + qx::platform().device->systemVersion();
  auto request = qx::HttpRequest::create(qx::portalUrl("/upgrade.html", extra));
  request->setTag(tag);
  static const auto delegate = std::make_shared<CheckDelegate>();
  request->setDelegate(delegate);
  request->startAsynchronous();
}

void QXCheckVersion::requestFinished(const qx::HttpRequestPtr& request) {
  const auto answer = qx::parseJson(request->responseString());
  // An answer that cannot be parsed, is not a map, or is an empty map such as "{}" counts as no
  // newer version.
  const bool offered = answer && answer->isMap() && !answer->map().empty();
  if (offered) {
    // Each offer replaces the record kept from an earlier check.
    selfDownloadRecord_ = recordFromOffer(*answer);
    QXZanboUtil::alertAfterBtnLeft((*answer)["description"].asString(),
                                   [] { QXCheckVersion::sharedCheckVersion().acceptOffer(); });
  }
  if (request->tag() == kWithIndicator) {
    // Replaces the indicator and goes with the overlay's own timer.
    qx::platform().notices->showProgress(offered ? "检测到新版本" : "当前已是最新版本");
  }
}

void QXCheckVersion::requestFailed(const qx::HttpRequestPtr& request) {
  // Silent checks end without any notice when they fail.
  if (request->tag() != kWithIndicator) return;
  qx::platform().notices->hideProgress();
  qx::Alert alert;
  alert.title = qx::localizedString("alertTitle");
  alert.message = "检查升级失败";
  alert.leftTitle = "取消";
  alert.rightTitle = "重试";
  // Retry starts a fresh check that shows the indicator again.
  alert.onRight = [] { QXCheckVersion::sharedCheckVersion().checkVersionAndShowIndicator(); };
  qx::platform().notices->alert(std::move(alert));
}

void QXCheckVersion::acceptOffer() {
  // Without an offer from a finished check, confirming does nothing.
  if (!selfDownloadRecord_) return;
  QXDownloadRecordPtr record;
  if (upgradeRecordLookup_)
    record = upgradeRecordLookup_(QXMainBundle::getIdentifier().value_or(""));
  QXAppMgrCore::downloadEngine().addWithDownloadRecordAsyn(record ? record : selfDownloadRecord_);
  // The notice uses the built record's display name even when the engine's record is the one
  // queued.
  QXZanboUtil::notifyStatusBar(selfDownloadRecord_->displayName.get().value_or("") +
                               " 添加到下载队列");
}
