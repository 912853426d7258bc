/*
 * Implements the shared notifier. Start and stop flip a started flag under the instance's mutex
 * and call the attach or detach hook only when the flag actually changes. The reactions turn a
 * name into a status-bar text. For finished downloads and installs they also format an event
 * record and pass it to the addLog lifecycle hook.
 */
#include "client/global_notifier.h"

#include <mutex>

#include "core/lifecycle_hooks.h"
#include "core/services.h"
#include "net/zanbo_util.h"
#include "stats/event_codes.h"
#include "stats/event_record.h"

namespace {

// Builds the record from the event code and its single argument, then hands it to the addLog hook
// in force.
void addLog(std::string_view format, const std::string& argument) {
  qx::callHook(qx::lifecycleHooks().addLog, qx::formatRecord(format, {argument}));
}

}  // namespace

std::shared_ptr<QXGlobalNotifier> QXGlobalNotifier::sharedGlobalNotifier() {
  return qx::services().shared<QXGlobalNotifier>([] { return new QXGlobalNotifier(); });
}

void QXGlobalNotifier::startNotifier() {
  auto notifier = sharedGlobalNotifier();
  std::lock_guard lock(notifier->mutex_);
  // A repeated start returns here, so the attach hook runs once per start-stop cycle and the
  // observers are not registered twice.
  if (notifier->started_) return;
  notifier->started_ = true;
  // The hook runs with the lock held, so a concurrent stop cannot slip in between setting the flag
  // and the registration.
  qx::callHook(qx::lifecycleHooks().attachGlobalNotifier);
}

void QXGlobalNotifier::stopNotifier() {
  auto notifier = sharedGlobalNotifier();
  std::lock_guard lock(notifier->mutex_);
  if (!notifier->started_) return;
  notifier->started_ = false;
  qx::callHook(qx::lifecycleHooks().detachGlobalNotifier);
}

bool QXGlobalNotifier::isStarted() {
  auto notifier = sharedGlobalNotifier();
  std::lock_guard lock(notifier->mutex_);
  return notifier->started_;
}

void QXGlobalNotifier::fetchComplete(const std::string& displayName,
                                     const std::string& serverGameId) {
  // Only the download and install completions write an event record; queue and pause notices are
  // status-bar text alone.
  QXZanboUtil::notifyStatusBar(displayName + " 下载完成，正在安装");
  addLog(qx::events::kDownSuccess, serverGameId);
}

void QXGlobalNotifier::installComplete(const std::string& displayName,
                                       const std::string& serverGameId) {
  QXZanboUtil::notifyStatusBar(displayName + " 安装完成");
  addLog(qx::events::kInstallSuccess, serverGameId);
}

void QXGlobalNotifier::showAddDowloadRecordNotifier(const std::string& displayName) {
  QXZanboUtil::notifyStatusBar(displayName + " 添加到下载队列");
}

void QXGlobalNotifier::showPauseDownloadRecordnotifier(const std::string& displayName) {
  QXZanboUtil::notifyStatusBar(displayName + " 已暂停下载");
}
