#pragma once
// The download manager's container: the segment bar ("下载中", "已下载") with its select-all and
// edit buttons over the list in front, and the records of each choice.
//
// Threads: main queue.
#include "screens/downloaded_model.h"
#include "screens/downloading_model.h"

namespace qx {

class DownloadManagerModel {
 public:
  enum Segment { Downloading = 0, Downloaded = 1 };

  DownloadingModel& downloading() { return downloading_; }
  DownloadedModel& downloaded() { return downloaded_; }

  void reload();
  void chooseSegment(Segment segment);
  Segment segment() const { return segment_; }
  // The bar buttons for the list in front; an empty list leaves edit mode.
  EditBarButtons bar();
  bool emptyShown() const;
  void toggleEditing();
  void toggleSelectAll();

 private:
  EditMarks& frontMarks();

  DownloadingModel downloading_;
  DownloadedModel downloaded_;
  Segment segment_ = Downloading;
};

}  // namespace qx
