#pragma once
// Marks over a list of download records, shared by the downloading and downloaded lists. Marks
// are keyed by gameID, and a record being installed is never marked, so a batch cannot touch it.

#include <string>
#include <vector>

#include "apps/download_record.h"
#include "screens/edit_marks.h"

namespace qx {

std::string gameIDOf(const QXDownloadRecord& record);
QXDownloadRecordPtr findRecord(const std::vector<QXDownloadRecordPtr>& records,
                               const std::string& gameID);

void selectAllRecords(EditMarks& marks, const std::vector<QXDownloadRecordPtr>& records, bool on);
void toggleRecordMark(EditMarks& marks, const std::vector<QXDownloadRecordPtr>& records,
                      const std::string& gameID);
// The marked records, in list order, leaving out any that started installing since.
std::vector<QXDownloadRecordPtr> markedRecords(const EditMarks& marks,
                                               const std::vector<QXDownloadRecordPtr>& records);

}  // namespace qx
