/*
 * Holds both list models and which segment is in front. It routes the bar and edit buttons to the
 * front list's marks and logs segment, edit and select-all taps to the stats collector.
 */
#include "screens/download_manager_model.h"

#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace qx {

void DownloadManagerModel::reload() {
  downloading_.reload();
  downloaded_.reload();
}

void DownloadManagerModel::chooseSegment(Segment segment) {
  segment_ = segment;
  // Both lists reload, not only the chosen one, so either side shows fresh rows.
  reload();
  QXLogCollect::addLogWithKey(segment == Downloading ? events::kTabDownloading
                                                     : events::kTabDownloaded);
}

EditMarks& DownloadManagerModel::frontMarks() {
  return segment_ == Downloading ? downloading_.marks() : downloaded_.marks();
}

bool DownloadManagerModel::emptyShown() const {
  return segment_ == Downloading ? downloading_.empty() : downloaded_.empty();
}

// deriveEditBar may switch the front list's edit mode off, so this call can change state.
EditBarButtons DownloadManagerModel::bar() { return deriveEditBar(!emptyShown(), frontMarks()); }

void DownloadManagerModel::toggleEditing() {
  bool on = !frontMarks().editing();
  frontMarks().setEditing(on);
  if (on)
    QXLogCollect::addLogWithKey(segment_ == Downloading ? events::kBtnDmEditDownloading
                                                        : events::kBtnDmEditDownloaded);
}

void DownloadManagerModel::toggleSelectAll() {
  // The flag read from the front list's marks decides the new state, and the list's own selectAll
  // applies it with its entries.
  bool on = !frontMarks().selectAll();
  if (segment_ == Downloading)
    downloading_.selectAll(on);
  else
    downloaded_.selectAll(on);
  if (on)
    QXLogCollect::addLogWithKey(segment_ == Downloading ? events::kBtnDmSelectAllDownloading
                                                        : events::kBtnDmSelectAllDownloaded);
}

}  // namespace qx
