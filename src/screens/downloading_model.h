#pragma once
// The downloading list of the download manager ("下载中"): the download engine's records as rows
// with their status, speed and progress texts, the row buttons, edit mode with marks keyed by
// gameID, and the batches of the foot bar ("继续", "暂停", "删除").
//
// Threads: main queue. The engine callbacks (on*) are called there by the view's observer.
// Batches run the engine's batch operation on the high-priority global queue and come back to
// the main queue for the notice, the reload and the caller's completion; the model outlives
// the batches it started.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "apps/download_record.h"
#include "screens/edit_marks.h"

namespace qx {

struct DownloadingRow {
  QXDownloadRecordPtr record;
  std::string name;
  std::string status;
  std::string speed;  // "" until data arrives
  double progress = 0;
  bool pauseShown = false;
  bool continueShown = false;
  bool busy = false;      // the package is being installed
  bool markable = false;  // rows being installed stay out of edit mode
  bool marked = false;
};

class DownloadingModel {
 public:
  static constexpr const char* kEmptyText = "没有下载的游戏，快去下载吧~";

  // Takes the engine's list again; marks of downloads that left the list are dropped.
  void reload();
  std::vector<DownloadingRow> rows() const;
  bool empty() const { return entries_.empty(); }

  // Engine callbacks for the row of that gameID.
  void onHeader(const QXDownloadRecordPtr& record);
  void onReceiveData(const QXDownloadRecordPtr& record);
  void onComplete(const QXDownloadRecordPtr& record);
  void onFailed(const QXDownloadRecordPtr& record);

  // Row buttons.
  void pauseRow(const std::string& gameID);
  void continueRow(const std::string& gameID);

  // Edit mode.
  EditMarks& marks() { return marks_; }
  const EditMarks& marks() const { return marks_; }
  void setEditing(bool on) { marks_.setEditing(on); }
  void selectAll(bool on);
  void toggleMark(const std::string& gameID);

  // Foot bar; `done` runs on the main queue once the batch is through.
  void continueMarked(std::function<void()> done = {});
  void pauseMarked(std::function<void()> done = {});
  void deleteMarked(std::function<void()> done = {});

  // The drawn status of a record, one decimal: "正在安装", "下载失败", "%0.1fM/%0.1fM", "等待",
  // "已暂停".
  static std::string drawnStatus(const QXDownloadRecord& record);

 private:
  struct Live {
    std::string status;
    std::string speed;
  };
  enum class Batch { Continue, Pause, Delete };

  QXDownloadRecordPtr entry(const std::string& gameID) const;
  void runBatch(Batch batch, std::function<void()> done);

  std::vector<QXDownloadRecordPtr> entries_;
  // Texts the engine's callbacks set since the last reload (two decimals while data arrives).
  std::map<std::string, Live> live_;
  EditMarks marks_;
};

}  // namespace qx
