/*
 * Stores the two switches in the platform settings and logs each change. It also runs the cache
 * clear: the history and the host's image cache are emptied on a low-priority queue. Meanwhile the
 * progress notice shows until a main-queue timer replaces it with the success notice.
 */
#include "screens/settings_model.h"

#include <chrono>

#include "core/dispatch_queue.h"
#include "core/setting_keys.h"
#include "net/zanbo_util.h"
#include "personal/search_history_manager.h"
#include "platform/platform.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"
#include "sync/check_version.h"

namespace qx {

bool SettingsModel::wifiRemind() { return platform().settings->getBool(settings::kNotWifiRemind); }

bool SettingsModel::noImage() { return platform().settings->getBool(settings::kNotImageOpen); }

void SettingsModel::setWifiRemind(bool on) {
  platform().settings->set(settings::kNotWifiRemind, on);
  QXLogCollect::addLogWithKey(on ? events::kBtnSettingWifiRemindOn
                                 : events::kBtnSettingWifiRemindOff);
}

void SettingsModel::setNoImage(bool on) {
  platform().settings->set(settings::kNotImageOpen, on);
  // The setting is stored before the hook runs, so a host reading noImage() inside it sees the new
  // value.
  if (noImageChanged) noImageChanged(on);
  QXLogCollect::addLogWithKey(on ? events::kBtnSettingNoPictureOn
                                 : events::kBtnSettingNoPictureOff);
}

void SettingsModel::clearCache() {
  auto& notices = *platform().notices;
  notices.showProgress("清除缓存中...");
  // The hook is copied into the task, so it still runs if the model is gone, and a later change to
  // clearImageCache does not affect this clear.
  globalQueue(QueuePriority::Low).async([clearImages = clearImageCache] {
    QXSearchHistoryManager::sharedSearchHistoryManager().chearAllHistory();
    if (clearImages) clearImages();
  });
  // This timer is not tied to the background task; the notices change at 3 s even if the clearing
  // is still running.
  platform().mainQueue->postDelayed(std::chrono::milliseconds(kClearNoticeMs), [] {
    platform().notices->hideProgress();
    platform().notices->floatingOk("成功清除缓存");
  });
  QXLogCollect::addLogWithKey(events::kBtnSettingClearCache);
}

void SettingsModel::checkForNewClient() {
  QXCheckVersion::sharedCheckVersion().checkVersionAndShowIndicator();
  QXLogCollect::addLogWithKey(events::kBtnSettingCheck);
}

std::string aboutVersionLine() {
  return "v" + QXZanboUtil::getAppVersion() + " Release Build1302251630";
}

}  // namespace qx
