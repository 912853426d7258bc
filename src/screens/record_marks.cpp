/*
 * Maps a download list onto gameID marks. Records are found by gameID. Every path that marks or
 * hands back records skips those with isInstalling set.
 */
#include "screens/record_marks.h"

#include <algorithm>

namespace qx {

// A record without a gameID maps to the empty string, so all such records share one key.
std::string gameIDOf(const QXDownloadRecord& record) { return record.gameID.get().value_or(""); }

QXDownloadRecordPtr findRecord(const std::vector<QXDownloadRecordPtr>& records,
                               const std::string& gameID) {
  auto found = std::find_if(records.begin(), records.end(),
                            [&gameID](const auto& record) { return gameIDOf(*record) == gameID; });
  return found == records.end() ? nullptr : *found;
}

void selectAllRecords(EditMarks& marks, const std::vector<QXDownloadRecordPtr>& records, bool on) {
  // Installing records are left out of the list given to setSelectAll, so select-all never covers
  // them.
  std::vector<std::string> markable;
  for (const auto& record : records)
    if (!record->isInstalling) markable.push_back(gameIDOf(*record));
  marks.setSelectAll(on, markable);
}

void toggleRecordMark(EditMarks& marks, const std::vector<QXDownloadRecordPtr>& records,
                      const std::string& gameID) {
  auto record = findRecord(records, gameID);
  // An unknown gameID or an installing record leaves the marks as they are, in both directions.
  if (record && !record->isInstalling) marks.toggle(gameID);
}

std::vector<QXDownloadRecordPtr> markedRecords(const EditMarks& marks,
                                               const std::vector<QXDownloadRecordPtr>& records) {
  std::vector<QXDownloadRecordPtr> marked;
  for (const auto& record : records)
    if (marks.isMarked(gameIDOf(*record)) && !record->isInstalling) marked.push_back(record);
  return marked;
}

}  // namespace qx
