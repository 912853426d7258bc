/*
 * Holds the upgrade records and the ignored rows, and turns them into rows for the view. reload
 * fetches the list off the main queue, and apply filters it through the ignore manager and
 * rebuilds the ignored rows from the registry. Single and batch upgrades log, then pass
 * startDownloadWithChecks before queueing with the download engine. Expansion is kept by gameID.
 */
#include "screens/updates_model.h"

#include <algorithm>

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "apps/update_engine.h"
#include "apps/update_ignore_manager.h"
#include "core/dispatch_queue.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "screens/download_checks.h"
#include "screens/record_marks.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace qx {
namespace {

std::string identifierOf(const QXDownloadRecord& record) {
  return record.identifier.get().value_or("");
}

void queueDownload(const QXDownloadRecordPtr& record) {
  QXAppMgrCore::downloadEngine().addWithDownloadRecord(record);
}

}  // namespace

void UpdatesModel::reload(std::function<void()> done) {
  std::weak_ptr<UpdatesModel*> self = self_;
  globalQueue(QueuePriority::Default).async([self, done = std::move(done)] {
    auto upgrades = QXAppMgrCore::updateEngine().loadUpdateList();
    platform().mainQueue->post([self, upgrades = std::move(upgrades), done] {
      auto model = self.lock();
      if (!model) return;
      (*model)->apply(upgrades);
      if (done) done();
    });
  });
}

void UpdatesModel::apply(std::vector<QXDownloadRecordPtr> upgrades) {
  auto& ignore = QXUpdateIgnoreManager::sharedInstance();
  std::erase_if(upgrades, [&ignore](const auto& r) { return ignore.isInlist(identifierOf(*r)); });
  entries_ = std::move(upgrades);
  // An expanded row whose entry left the new list is collapsed, so expansion never points at a
  // missing row.
  if (expanded_ && !entry(*expanded_)) expanded_.reset();
  ignored_.clear();
  for (const std::string& identifier : ignore.getList()) {
    auto app = QXAppBrowserEngine::createAppRecordWithIdentifier(identifier);
    // Ignored identifiers the registry cannot resolve get no row, though they stay in the ignore
    // list.
    if (!app) continue;
    ignored_.push_back({identifier, app->appName.value_or(""), app->versionString.value_or("")});
  }
}

std::vector<UpgradeRow> UpdatesModel::upgradeRows() const {
  std::vector<UpgradeRow> rows;
  auto& registry = QXAppMgrCore::appBrowserEngine();
  for (const auto& record : entries_) {
    UpgradeRow row;
    row.record = record;
    row.name = record->displayName.get().value_or("");
    row.size = megabytes(record->contentLenth) + "M";
    row.newVersion = "V" + record->versionString.get().value_or("");
    row.oldVersion =
        "V" + registry.getVersionStringWithIdentifier(identifierOf(*record)).value_or("");
    // A record already requesting cannot be started again from its row.
    row.upgradeEnabled = !record->isRequesting();
    // An empty expanded_ compares unequal to every gameID, so then no row is expanded.
    row.expanded = expanded_ == gameIDOf(*record);
    row.description = record->description.get().value_or("");
    rows.push_back(std::move(row));
  }
  return rows;
}

void UpdatesModel::chooseSegment(int segment) {
  segment_ = segment;
  QXLogCollect::addLogWithKey(segment == 0 ? events::kTabUpgradeUpgradable
                                           : events::kTabUpgradeIgnored);
}

void UpdatesModel::toggleExpanded(const std::string& gameID) {
  // Tapping the expanded row collapses it; a gameID not in the list leaves expansion unchanged.
  if (expanded_ == gameID)
    expanded_.reset();
  else if (entry(gameID))
    expanded_ = gameID;
}

QXDownloadRecordPtr UpdatesModel::entry(const std::string& gameID) const {
  return findRecord(entries_, gameID);
}

void UpdatesModel::upgrade(const std::string& gameID) {
  auto record = entry(gameID);
  if (!record) return;
  QXLogCollect::addLogWithFormat(events::kBtnMgUpgrade,
                                 {record->serverGameID.get().value_or(""), events::kThree});
  startDownloadWithChecks(record->contentLenth, [record] { queueDownload(record); });
}

// One question for the whole set, sized by their sum, rather than none at all.
void UpdatesModel::upgradeAll() {
  if (!upgradeAllShown()) return;
  QXLogCollect::addLogWithKey(events::kBtnMgUpgradeAll);
  // The list is copied, so the checks' later continuation queues exactly the records present at
  // the tap, even if a reload replaces entries_.
  auto records = entries_;
  std::uint64_t bytes = 0;
  // Upgrades of 30 MB and 50 MB are checked as one 80 MB download.
  for (const auto& record : records) bytes += record->contentLenth;
  startDownloadWithChecks(bytes, [records] {
    // Queueing runs on the high-priority global queue, while the status-bar notice is sent at once
    // without waiting for it.
    globalQueue(QueuePriority::High).async([records] {
      for (const auto& record : records) queueDownload(record);
    });
    QXZanboUtil::notifyStatusBar("成功添加到下载队列");
  });
}

void UpdatesModel::setIgnored(const std::string& gameID, bool ignored) {
  auto record = entry(gameID);
  if (!record) return;
  auto& ignore = QXUpdateIgnoreManager::sharedInstance();
  if (ignored) {
    ignore.addApp(identifierOf(*record));
    QXLogCollect::addLogWithFormat(events::kBtnMgIgnore,
                                   {record->serverGameID.get().value_or(""), events::kThree});
  } else {
    ignore.removeApp(identifierOf(*record));
  }
  // The expanded row closes after its ignore button acts; the record stays in entries_ until apply
  // filters it out.
  expanded_.reset();
}

void UpdatesModel::unignore(const std::string& identifier) {
  QXUpdateIgnoreManager::sharedInstance().removeApp(identifier);
  // Unlike setIgnored, the row leaves ignored_ at once; the upgrade comes back to the list only at
  // the next reload.
  std::erase_if(ignored_, [&identifier](const auto& row) { return row.identifier == identifier; });
  QXLogCollect::addLogWithKey(events::kBtnMgUnignore);
}

void UpdatesModel::onFetchComplete(const QXDownloadRecordPtr& record) {
  std::string id = gameIDOf(*record);
  std::erase_if(entries_, [&id](const auto& e) { return gameIDOf(*e) == id; });
  if (expanded_ == id) expanded_.reset();
}

}  // namespace qx
