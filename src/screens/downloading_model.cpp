/*
 * Turns the download engine's list into rows. Texts set by engine callbacks and row buttons are
 * kept in live_ and drawn over the rows until the next reload. Row continue passes the download
 * checks before resuming. The foot bar's batches take the marked records, run one engine batch off
 * the main queue and post back to reload.
 */
#include "screens/downloading_model.h"

#include <algorithm>

#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "core/dispatch_queue.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "screens/download_checks.h"
#include "screens/record_marks.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace qx {
namespace {

std::string sizes(const QXDownloadRecord& record, int decimals) {
  // For example, 1.5 MB of 3 MB at one decimal reads "1.5M/3.0M".
  return megabytes(record.tempLenth, decimals) + "M/" + megabytes(record.contentLenth, decimals) +
         "M";
}

double progressOf(const QXDownloadRecord& record) {
  // A record with no known length counts as 0 progress instead of dividing by zero; 512 of 1024
  // bytes gives 0.5.
  return record.contentLenth == 0
             ? 0
             : static_cast<double>(record.tempLenth) / static_cast<double>(record.contentLenth);
}

}  // namespace

std::string DownloadingModel::drawnStatus(const QXDownloadRecord& record) {
  // The order decides: installing beats failed, failed beats running, and a record that is neither
  // executing nor requesting reads as paused.
  if (record.isInstalling) return "正在安装";
  if (record.isFailed) return "下载失败";
  if (record.isExecuting()) return sizes(record, 1);
  return record.isRequesting() ? "等待" : "已暂停";
}

void DownloadingModel::reload() {
  entries_ = QXAppMgrCore::downloadEngine().getDownloadList();
  // The callback texts are dropped, so rows fall back to drawnStatus until the engine reports
  // again.
  live_.clear();
  std::vector<std::string> present;
  for (const auto& record : entries_) present.push_back(gameIDOf(*record));
  marks_.retain(present);
}

std::vector<DownloadingRow> DownloadingModel::rows() const {
  std::vector<DownloadingRow> rows;
  for (const auto& record : entries_) {
    DownloadingRow row;
    std::string id = gameIDOf(*record);
    row.record = record;
    row.name = record->displayName.get().value_or("");
    row.status = drawnStatus(*record);
    if (auto live = live_.find(id); live != live_.end()) {
      // A callback's text wins over the drawn status; without one the speed stays empty.
      row.status = live->second.status;
      row.speed = live->second.speed;
    }
    row.progress = progressOf(*record);
    row.busy = record->isInstalling;
    row.markable = !row.busy;
    bool buttons = !marks_.editing() && !row.busy;
    // Outside edit mode and installs, exactly one of pause and continue shows, chosen by whether
    // the record is requesting.
    row.pauseShown = buttons && record->isRequesting();
    row.continueShown = buttons && !record->isRequesting();
    row.marked = marks_.isMarked(id);
    rows.push_back(std::move(row));
  }
  return rows;
}

QXDownloadRecordPtr DownloadingModel::entry(const std::string& gameID) const {
  return findRecord(entries_, gameID);
}

void DownloadingModel::onHeader(const QXDownloadRecordPtr& record) {
  // Only the status changes here, at one decimal, so a speed already received is kept; records not
  // in the list are ignored.
  if (entry(gameIDOf(*record))) live_[gameIDOf(*record)].status = sizes(*record, 1);
}

void DownloadingModel::onReceiveData(const QXDownloadRecordPtr& record) {
  if (!entry(gameIDOf(*record))) return;
  live_[gameIDOf(*record)] = {sizes(*record, 2), std::to_string(record->speed.load()) + " KB/S"};
}

void DownloadingModel::onComplete(const QXDownloadRecordPtr& record) {
  std::string id = gameIDOf(*record);
  // The row goes at once, but a mark on it stays until the next reload retains only the present
  // ids.
  std::erase_if(entries_, [&id](const auto& e) { return gameIDOf(*e) == id; });
  live_.erase(id);
}

void DownloadingModel::onFailed(const QXDownloadRecordPtr& record) {
  if (entry(gameIDOf(*record))) live_[gameIDOf(*record)] = {"下载失败", ""};
}

void DownloadingModel::pauseRow(const std::string& gameID) {
  auto record = entry(gameID);
  if (!record) return;
  QXAppMgrCore::downloadEngine().pauseWithGameID(gameID);
  live_[gameID] = {"已暂停", ""};
  QXLogCollect::addLogWithFormat(events::kBtnDmPauseRow, {record->serverGameID.get().value_or("")});
}

void DownloadingModel::continueRow(const std::string& gameID) {
  auto record = entry(gameID);
  if (!record) return;
  QXLogCollect::addLogWithFormat(events::kBtnDmContinueRow,
                                 {record->serverGameID.get().value_or("")});
  auto resume = [record] { QXAppMgrCore::downloadEngine().resumeWithDownloadRecord(record); };
  // Asked and Started both clear the live text so the record's own state is drawn; only a refusal
  // shows failure.
  if (startDownloadWithChecks(record->contentLenth, resume) == DownloadCheck::Refused) {
    live_[gameID] = {"下载失败", ""};
    return;
  }
  live_.erase(gameID);
}

void DownloadingModel::selectAll(bool on) { selectAllRecords(marks_, entries_, on); }

void DownloadingModel::toggleMark(const std::string& gameID) {
  toggleRecordMark(marks_, entries_, gameID);
}

void DownloadingModel::continueMarked(std::function<void()> done) {
  QXLogCollect::addLogWithKey(events::kBtnDmContinueAll);
  runBatch(Batch::Continue, std::move(done));
}

void DownloadingModel::pauseMarked(std::function<void()> done) {
  QXLogCollect::addLogWithKey(events::kBtnDmPauseAll);
  runBatch(Batch::Pause, std::move(done));
}

void DownloadingModel::deleteMarked(std::function<void()> done) {
  QXLogCollect::addLogWithFormat(events::kBtnDmDeleteDownloading,
                                 {static_cast<int>(marks_.marked().size())});
  runBatch(Batch::Delete, std::move(done));
}

// The records are taken from the marks now, so rows the engine deletes meanwhile change nothing.
void DownloadingModel::runBatch(Batch batch, std::function<void()> done) {
  auto records = markedRecords(marks_, entries_);
  // With nothing marked, the marks are kept, nothing is posted and done never runs.
  if (records.empty()) return;
  if (batch == Batch::Delete) {
    // Deleted rows leave the list at once; continued and paused rows stay until the reload.
    std::erase_if(entries_, [&records](const auto& e) {
      return std::find(records.begin(), records.end(), e) != records.end();
    });
  }
  marks_.clearMarks();
  globalQueue(QueuePriority::High).async([this, batch, records, done = std::move(done)] {
    auto& engine = QXAppMgrCore::downloadEngine();
    const char* notice = "成功添加到下载队列";
    if (batch == Batch::Continue) {
      engine.addDownloadBatch(records, {});
    } else if (batch == Batch::Pause) {
      engine.pauseDownloadBatch(records, {});
      notice = "暂停成功";
    } else {
      // On cancellation, the completion removes each partial file and sets the record's received
      // bytes back to 0.
      engine.cancelDownloadBatch(records, [&records] {
        for (const auto& record : records) {
          QXDownloadEngine::removePartialFile(*record);
          record->tempLenth = 0;
        }
      });
      notice = "取消下载成功";
    }
    // The reload runs only after the engine's batch call has returned, so the rows show the list
    // as the batch left it.
    platform().mainQueue->post([this, notice, done] {
      QXZanboUtil::notifyStatusBar(notice);
      reload();
      if (done) done();
    });
  });
}

}  // namespace qx
