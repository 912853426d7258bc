/*
 * Builds the downloaded rows from the install engine's package list. Installs start on the
 * low-priority global queue. Marked packages are deleted on the high-priority queue, which then
 * returns to the main queue to post a notice, reload and run the caller's completion. Marks are
 * keyed by gameID, and each reload drops the marks of entries that have gone.
 */
#include "screens/downloaded_model.h"

#include <algorithm>
#include <filesystem>

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "apps/install_pkg_engine.h"
#include "core/dispatch_queue.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "screens/record_marks.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace qx {
namespace {

// The package file, only inside the download directory: the path comes from a stored list.
void removePackageFile(const QXDownloadRecord& record) {
  auto path = record.downloadPath.get();
  if (!path) return;
  // Both paths are made canonical first, so ".." and symlinks in the existing part of the path
  // cannot lead out of the directory.
  std::filesystem::path file = std::filesystem::weakly_canonical(*path);
  std::filesystem::path dir = std::filesystem::weakly_canonical(QXDownloadEngine::getDownloadDir());
  auto [dirEnd, fileAt] = std::mismatch(dir.begin(), dir.end(), file.begin(), file.end());
  // Every directory component must be a prefix of the file's. For a directory /d, "/d/../etc/x"
  // resolves to /etc/x, differs at the second component and is left alone.
  if (dirEnd != dir.end()) return;
  std::error_code ignored;
  // Removal errors are ignored; the engine's record of the package has already been removed.
  std::filesystem::remove(file, ignored);
}

}  // namespace

void DownloadedModel::reload() {
  entries_ = QXAppMgrCore::installPkgEngine().getMutalePkgList();
  std::vector<std::string> present;
  for (const auto& record : entries_) present.push_back(gameIDOf(*record));
  marks_.retain(present);
}

std::vector<DownloadedRow> DownloadedModel::rows() const {
  std::vector<DownloadedRow> rows;
  for (const auto& record : entries_) {
    DownloadedRow row;
    row.record = record;
    row.name = record->displayName.get().value_or("");
    row.busy = record->isInstalling;
    if (row.busy) {
      row.status = "正在安装";
    } else {
      bool installed =
          QXAppMgrCore::appBrowserEngine().isInstalled(record->identifier.get().value_or(""));
      row.status = installed ? "已安装" : "下载完成";
    }
    row.installShown = !row.busy && !marks_.editing();
    row.marked = marks_.isMarked(gameIDOf(*record));
    rows.push_back(std::move(row));
  }
  return rows;
}

QXDownloadRecordPtr DownloadedModel::entry(const std::string& gameID) const {
  return findRecord(entries_, gameID);
}

void DownloadedModel::install(const std::string& gameID) {
  auto record = entry(gameID);
  if (!record || record->isInstalling) return;
  // The flag is set on the main queue before the work is queued, so a second tap finds it and
  // returns.
  record->isInstalling = true;
  QXLogCollect::addLogWithFormat(events::kBtnDmInstall, {record->serverGameID.get().value_or("")});
  globalQueue(QueuePriority::Low).async([record] {
    QXAppMgrCore::installPkgEngine().installInQueue(record, true);
  });
}

void DownloadedModel::selectAll(bool on) { selectAllRecords(marks_, entries_, on); }

void DownloadedModel::toggleMark(const std::string& gameID) {
  toggleRecordMark(marks_, entries_, gameID);
}

void DownloadedModel::deleteMarked(std::function<void()> done) {
  auto records = markedRecords(marks_, entries_);
  QXLogCollect::addLogWithKey(events::kBtnDmDeleteDownloaded);
  marks_.clearMarks();
  // The marks are cleared and the tap is logged even when nothing was marked; in that case no work
  // runs and done is never called.
  if (records.empty()) return;
  // The rows leave the list at once, before the engine has removed them.
  std::erase_if(entries_, [&records](const auto& e) {
    return std::find(records.begin(), records.end(), e) != records.end();
  });
  globalQueue(QueuePriority::High).async([this, records, done = std::move(done)] {
    for (const auto& record : records) {
      QXAppMgrCore::installPkgEngine().removePkgRecord(record);
      removePackageFile(*record);
    }
    platform().mainQueue->post([this, done] {
      QXZanboUtil::notifyStatusBar("删除成功");
      reload();
      if (done) done();
    });
  });
}

}  // namespace qx
