/*
 * Carries out each life-cycle step by calling entries of qx::lifecycleHooks() in a fixed order.
 * The launch upgrade check is deferred and the activation work moves to the shared background task
 * queue. The only state is the last activation time, held in a shared State under its mutex. The
 * background block writes it and resignation on the main queue reads it to log the usage time.
 */
#include "client/app_delegate.h"

#include <cmath>

#include "core/dispatch_queue.h"
#include "core/lifecycle_hooks.h"
#include "core/setting_keys.h"
#include "core/task_queue.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "stats/event_codes.h"
#include "stats/event_record.h"

namespace {

// The upgrade check runs two seconds after launch.
constexpr std::int64_t kCheckVersionDelayMs = 2000;

double wallNow() { return qx::platform().clock->wallSeconds(); }

void addLog(std::string_view format, std::initializer_list<qx::RecordArg> args) {
  qx::callHook(qx::lifecycleHooks().addLog, qx::formatRecord(format, args));
}

// Runs on first launch only: it sets the two settings defaults, then logs the activation record
// and the device's base information.
void recordFirstLaunch() {
  auto& settings = *qx::platform().settings;
  settings.set(qx::settings::kNotWifiRemind, true);
  settings.set(qx::settings::kNotImageOpen, false);
  addLog(qx::events::kActivate,
         {QXZanboUtil::getIMEI(), QXZanboUtil::getIMSI(), QXZanboUtil::getMacAddress()});
  addLog(qx::events::kBaseInformation,
         {QXZanboUtil::getDeviceName(), qx::platform().device->systemVersion(),
          QXZanboUtil::getScreenSizeString()});
}

}  // namespace

AppDelegate::AppDelegate() : state_(std::make_shared<State>()) {}

bool AppDelegate::didFinishLaunchingWithOptions() {
  const auto& hooks = qx::lifecycleHooks();
  // Comes first, so every later launch step runs with the crash handler installed.
  qx::callHook(hooks.installCrashHandler);
  if (QXZanboUtil::isFirstLaunch()) recordFirstLaunch();
  // Here rather than in the main window, so the command line starts from the bundled templates too.
  if (QXZanboUtil::isFirstLaunchAfterVersionChanged()) qx::callHook(hooks.unpackLocalPages);
  qx::callHook(hooks.pushMainScreen);
  // Deferred by kCheckVersionDelayMs onto the background queue rather than run on the main one.
  QXTaskQueue::sharedInstance().backgroundWithDelay(
      kCheckVersionDelayMs, [] { qx::callHook(qx::lifecycleHooks().checkVersion); });
  return true;
}

void AppDelegate::applicationDidBecomeActive() {
  // The block captures the shared State by value, so it can record the time even if this
  // AppDelegate is gone.
  QXTaskQueue::sharedInstance().background([state = state_] {
    {
      std::lock_guard lock(state->mutex);
      // The time is taken before the user-agent wait, so the usage time logged at resignation
      // includes that wait.
      state->foregroundDate = wallNow();
    }
    while (!QXZanboUtil::setFullUserAgentForRequest()) QXZanboUtil::waitForFullUserAgent();
    const auto& hooks = qx::lifecycleHooks();
    qx::callHook(hooks.startAppMgrCore);
    // Log kinds 1 and 2 are posted in that order, before the startup record is added.
    qx::callHook(hooks.postLog, 1);
    qx::callHook(hooks.postLog, 2);
    addLog(qx::events::kStartup, {});
    qx::callHook(hooks.updateAll);
    qx::callHook(hooks.startNetStateListener);
  });
}

void AppDelegate::applicationWillResignActive() {
  const auto& hooks = qx::lifecycleHooks();
  qx::callHook(hooks.saveDownloadQueue);
  qx::callHook(hooks.saveAppSizes);
  qx::callHook(hooks.saveCaches);
  qx::callHook(hooks.stopNetStateListener);
  // Absent before the first activation, so resigning before it logs no usage time. fabs and trunc
  // give whole seconds, so 95.7 s logs 95, and a wall clock set back still gives a positive count.
  if (auto since = foregroundDate()) {
    addLog(qx::events::kUsingTime, {static_cast<int>(std::trunc(std::fabs(wallNow() - *since)))});
  }
  // Comes after the usage-time record is added.
  qx::callHook(hooks.uploadStatistics);
}

void AppDelegate::applicationDidReceiveMemoryWarning() {
  // Both hooks run on a low-priority global queue, off the main one.
  qx::globalQueue(qx::QueuePriority::Low).async([] {
    const auto& hooks = qx::lifecycleHooks();
    qx::callHook(hooks.cleanOutTimeCache);
    qx::callHook(hooks.flushImageMemory);
  });
}

std::optional<double> AppDelegate::foregroundDate() const {
  std::lock_guard lock(state_->mutex);
  return state_->foregroundDate;
}
