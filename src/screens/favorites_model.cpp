/*
 * Holds copies of the favourite games and pages taken from the shared favourite manager, plus one
 * set of edit marks for each segment, indexed by the Segment value. The copies change only in
 * reload(), which chooseSegment and removeMarked call; rows() always builds display rows from the
 * copy for the current segment. Marks are keyed by keyOf, so the same key later drives removal
 * through the manager. Choosing a tab, entering edit mode, select-all and removal are each
 * recorded through the log collector.
 */
#include "screens/favorites_model.h"

#include "net/zanbo_util.h"
#include "personal/favorite_manager.h"
#include "screens/download_checks.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace qx {
namespace {

// A game is keyed by its server game id and a page by its url, and a missing url gives an empty
// key. removeMarked passes these keys straight to the manager's remove calls, so the two must stay
// in step.
std::string keyOf(const QXFavorite& favorite, FavoritesModel::Segment segment) {
  return segment == FavoritesModel::Games ? favorite.serverGameID() : favorite.url.value_or("");
}

}  // namespace

// Both segments are pruned, not only the one shown. If a page favourited here was removed
// elsewhere, its url is missing from the keys handed to retain for that segment.
void FavoritesModel::reload() {
  auto& manager = QXFavoriteManager::sharedInstance();
  games_ = manager.getGamesSortMutableList();
  pages_ = manager.getPagesSortMutableList();
  for (Segment segment : {Games, Pages}) {
    std::vector<std::string> present;
    for (const auto& favorite : segment == Games ? games_ : pages_)
      present.push_back(keyOf(favorite, segment));
    marks_[segment].retain(present);
  }
}

// Reloading after the switch means the newly shown segment reflects the manager's current lists.
void FavoritesModel::chooseSegment(Segment segment) {
  segment_ = segment;
  QXLogCollect::addLogWithKey(segment == Games ? events::kTabFavouriteGames
                                               : events::kTabFavouritePages);
  reload();
}

// Rows are rebuilt on every call. emptyText, bar and selectAll all call this, so they work from
// the same rows. A game with a download record shows "V" plus its version and a size ending in
// "M". Other games, and all pages, show their url as the detail.
std::vector<FavoriteRow> FavoritesModel::rows() const {
  std::vector<FavoriteRow> rows;
  for (const auto& favorite : segment_ == Games ? games_ : pages_) {
    FavoriteRow row;
    row.key = keyOf(favorite, segment_);
    row.name = favorite.title.value_or("");
    row.url = favorite.url.value_or("");
    if (segment_ == Games && favorite.downloadRecord) {
      row.detail = "V" + favorite.downloadRecord->versionString.get().value_or("");
      row.size = megabytes(favorite.downloadRecord->contentLenth) + "M";
      row.iconUrl = favorite.downloadRecord->iconUrl.get().value_or("");
    } else {
      row.detail = favorite.url.value_or("");
    }
    row.marked = marks_[segment_].isMarked(row.key);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string FavoritesModel::emptyText() const {
  // An empty string means there is no empty-list text, because the segment has rows.
  if (!rows().empty()) return "";
  return segment_ == Games ? kEmptyGames : kEmptyPages;
}

EditBarButtons FavoritesModel::bar() { return deriveEditBar(!rows().empty(), marks_[segment_]); }

void FavoritesModel::setEditing(bool on) {
  marks_[segment_].setEditing(on);
  if (on)
    QXLogCollect::addLogWithKey(segment_ == Games ? events::kBtnMgEditGames
                                                  : events::kBtnMgEditPages);
}

// Only the keys of the current segment's rows are passed, so the other segment's marks are
// untouched.
void FavoritesModel::selectAll(bool on) {
  std::vector<std::string> keys;
  for (const auto& row : rows()) keys.push_back(row.key);
  marks_[segment_].setSelectAll(on, keys);
  if (on)
    QXLogCollect::addLogWithKey(segment_ == Games ? events::kBtnMgSelectAllGames
                                                  : events::kBtnMgSelectAllPages);
}

void FavoritesModel::toggleMark(const std::string& key) { marks_[segment_].toggle(key); }

// Each marked key is removed through the manager. The marks are then cleared, and the lists are
// reloaded so the cached copies drop the removed entries. The notice and reload happen only when
// something was marked, but the press is logged either way.
void FavoritesModel::removeMarked() {
  auto& marks = marks_[segment_];
  if (!marks.marked().empty()) {
    auto& manager = QXFavoriteManager::sharedInstance();
    for (const std::string& key : marks.marked()) {
      if (segment_ == Games)
        manager.removeGameWithServerGameID(key);
      else
        manager.removePageWithUrl(key);
    }
    marks.clearMarks();
    QXZanboUtil::notifyOKToView("取消成功");
    reload();
  }
  QXLogCollect::addLogWithKey(segment_ == Games ? events::kBtnMgCancelGames
                                                : events::kBtnMgCancelPages);
}

bool FavoritesModel::opensLocally(const std::string& url) { return url.rfind("file:", 0) == 0; }

}  // namespace qx
