#pragma once
// The downloaded list of the download manager ("已下载"): the install engine's packages with
// their status ("正在安装", "已安装", "下载完成"), the install button, edit mode with marks keyed
// by gameID and the foot bar's "删除", which removes the packages from the list and their files
// from the download directory.
//
// Threads: main queue; installs run on the low-priority global queue, deletions on the
// high-priority one, and come back to the main queue. The model outlives the work it started.
#include <functional>
#include <string>
#include <vector>

#include "apps/download_record.h"
#include "screens/edit_marks.h"

namespace qx {

struct DownloadedRow {
  QXDownloadRecordPtr record;
  std::string name;
  std::string status;
  bool installShown = false;
  bool busy = false;
  bool marked = false;
};

class DownloadedModel {
 public:
  void reload();
  std::vector<DownloadedRow> rows() const;
  bool empty() const { return entries_.empty(); }

  void install(const std::string& gameID);

  EditMarks& marks() { return marks_; }
  const EditMarks& marks() const { return marks_; }
  void setEditing(bool on) { marks_.setEditing(on); }
  void selectAll(bool on);
  void toggleMark(const std::string& gameID);
  void deleteMarked(std::function<void()> done = {});

 private:
  QXDownloadRecordPtr entry(const std::string& gameID) const;

  std::vector<QXDownloadRecordPtr> entries_;
  EditMarks marks_;
};

}  // namespace qx
