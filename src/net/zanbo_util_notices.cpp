/*
 * Shows status-bar texts, floating results and alerts by posting each one to the foreground task
 * queue, so it can be called from any thread. openApp checks the lifecycle hooks, opens the app
 * and reports the outcome both as a notice and through the callback.
 */
#include "core/lifecycle_hooks.h"
#include "core/string_table.h"
#include "core/task_queue.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"

namespace {

constexpr double kStatusBarSeconds = 3;

// The Notices object is fetched when the task runs, not when it is posted.
void onMain(std::function<void(qx::Notices&)> show) {
  QXTaskQueue::sharedInstance().foreground(
      [show = std::move(show)] { show(*qx::platform().notices); });
}

}  // namespace

void QXZanboUtil::notifyStatusBar(const std::string& text) {
  // The text is copied into the task because the caller's string may be gone by the time the task
  // runs.
  onMain([text](qx::Notices& notices) { notices.statusBar(text, kStatusBarSeconds); });
}

void QXZanboUtil::notifyOKToView(const std::string& text) {
  onMain([text](qx::Notices& notices) { notices.floatingOk(text); });
}

void QXZanboUtil::notifyErrorToView(const std::string& text) {
  onMain([text](qx::Notices& notices) { notices.floatingError(text); });
}

void QXZanboUtil::alertAfterBtnLeft(const std::string& message, const std::string& title,
                                    const std::string& leftTitle, std::function<void()> leftBlock) {
  // The right button shows the localized cancel text and has no action; only the left button runs
  // leftBlock.
  qx::Alert alert{
      title,  message, leftTitle, qx::localizedString("alertBtnCancel"), std::move(leftBlock),
      nullptr};
  // The lambda is mutable so the alert can be moved out; the task runs once.
  onMain([alert = std::move(alert)](qx::Notices& notices) mutable {
    notices.alert(std::move(alert));
  });
}

void QXZanboUtil::alertAfterBtnLeft(const std::string& message, std::function<void()> leftBlock) {
  alertAfterBtnLeft(message, qx::localizedString("alertTitle"), qx::localizedString("alertBtnOK"),
                    std::move(leftBlock));
}

void QXZanboUtil::openApp(const std::string& identifier, std::function<void(bool)> block) {
  const auto& hooks = qx::lifecycleHooks();
  bool opened = false;
  // A missing canOpenApp hook counts as unable to open.
  if (!hooks.canOpenApp || !hooks.canOpenApp(identifier)) {
    notifyStatusBar("不能打开此应用");
  } else if (hooks.openApp && hooks.openApp(identifier)) {
    // The app is recorded as played only after it has opened.
    qx::callHook(hooks.addPlayedApp, identifier);
    opened = true;
  } else {
    notifyStatusBar("打开应用失败！");
  }
  // The block runs synchronously, before the queued notice is shown.
  if (block) block(opened);
}
