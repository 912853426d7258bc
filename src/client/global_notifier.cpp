#include "client/global_notifier.h"

#include <mutex>

#include "core/lifecycle_hooks.h"
#include "net/zanbo_util.h"
#include "stats/event_codes.h"
#include "stats/event_record.h"

namespace {

std::mutex& classLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

bool started = false;  // guarded by classLock()

void addLog(std::string_view format, const std::string& argument) {
  qx::callHook(qx::lifecycleHooks().addLog, qx::formatRecord(format, {argument}));
}

}  // namespace

std::shared_ptr<QXGlobalNotifier> QXGlobalNotifier::sharedGlobalNotifier() {
  std::lock_guard lock(classLock());
  static auto* instance = new std::shared_ptr<QXGlobalNotifier>(new QXGlobalNotifier());
  return *instance;
}

void QXGlobalNotifier::startNotifier() {
  sharedGlobalNotifier();
  std::lock_guard lock(classLock());
  if (started) return;
  started = true;
  qx::callHook(qx::lifecycleHooks().attachGlobalNotifier);
}

void QXGlobalNotifier::stopNotifier() {
  std::lock_guard lock(classLock());
  if (!started) return;
  started = false;
  qx::callHook(qx::lifecycleHooks().detachGlobalNotifier);
}

bool QXGlobalNotifier::isStarted() {
  std::lock_guard lock(classLock());
  return started;
}

void QXGlobalNotifier::fetchComplete(const std::string& displayName,
                                     const std::string& serverGameId) {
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
