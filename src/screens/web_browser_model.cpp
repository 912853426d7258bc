/*
 * Drives the browser screen's load-progress estimate through four calls made as a load starts,
 * ticks, finishes or ends. It also adds or removes the shown page in the shared favourites when
 * the bookmark button changes state, and records each press.
 */
#include "screens/web_browser_model.h"

#include "personal/favorite_manager.h"
#include "platform/platform.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace qx {

void ProgressEstimate::started() {
  // A second start during a load keeps the current progress instead of dropping it back to kStart.
  if (running_) return;
  progress_ = kStart;
  visible_ = true;
  running_ = true;
}

void ProgressEstimate::tick() {
  if (!visible_) return;
  if (running_ && progress_ < kHold) progress_ += kStep;
  // The bar hides only once finished() has set 1.0; while running, progress stops near kHold.
  if (progress_ >= 1.0) visible_ = false;
}

void ProgressEstimate::finished() {
  progress_ = 1.0;
  running_ = false;
}

void ProgressEstimate::ended() {
  progress_ = 0;
  visible_ = false;
  running_ = false;
}

void toggleBookmark(const std::string& url, const std::string& title, bool selected) {
  auto& favorites = QXFavoriteManager::sharedInstance();
  if (selected) {
    QXFavorite page;
    page.url = url;
    page.title = title.empty() ? QXFavorite::kUntitled : title;
    page.createDate = Date{platform().clock->wallSeconds()};
    favorites.addPage(page);
    platform().notices->showProgress("收藏成功！请在我的游戏->收藏->书签 查看");
  } else {
    favorites.removePageWithUrl(url);
    platform().notices->showProgress("取消成功");
  }
  QXLogCollect::addLogWithKey(events::kBtnCommunityCollect);
}

}  // namespace qx
