#pragma once
// The update page: the upgrades offered for games not ignored ("可升级"), each with its texts and
// upgrade button, one expanded description row, "全部升级", and the ignored games ("已忽略")
// with un-ignore. Every upgrade, one or all, passes the same network and Wi-Fi checks.
//
// Threads: main queue. reload() asks the update engine on the default global queue (its refresh
// blocks for a request) and applies the answer on the main queue, unless the model has gone by
// then (a view may close while the request runs).
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/app_record.h"
#include "apps/download_record.h"

namespace qx {

struct UpgradeRow {
  QXDownloadRecordPtr record;
  std::string name;
  std::string size;        // "%0.1fM"
  std::string newVersion;  // "V%@"
  std::string oldVersion;  // "V%@" of the installed application
  bool upgradeEnabled = false;
  bool expanded = false;
  std::string description;  // shown when expanded
};

struct IgnoredRow {
  std::string identifier;
  std::string name;
  std::string version;
};

class UpdatesModel {
 public:
  static constexpr const char* kEmptyUpgrades = "没有可升级的游戏";
  static constexpr const char* kEmptyIgnored = "没有已忽略的游戏升级";

  UpdatesModel() = default;
  UpdatesModel(const UpdatesModel&) = delete;
  UpdatesModel& operator=(const UpdatesModel&) = delete;

  // Both lists again; `done` runs on the main queue after they are applied.
  void reload(std::function<void()> done = {});
  // Applies an upgrade list (update engine order) and the ignore list; main queue.
  void apply(std::vector<QXDownloadRecordPtr> upgrades);

  std::vector<UpgradeRow> upgradeRows() const;
  std::vector<IgnoredRow> ignoredRows() const { return ignored_; }
  std::size_t upgradeCount() const { return entries_.size(); }
  // "全部升级" shows only while the upgrade list is in front and has entries.
  bool upgradeAllShown() const { return segment_ == 0 && !entries_.empty(); }

  void chooseSegment(int segment);
  int segment() const { return segment_; }
  void toggleExpanded(const std::string& gameID);

  void upgrade(const std::string& gameID);
  void upgradeAll();
  // The ignore button of the expanded row; the lists change at the next reload.
  void setIgnored(const std::string& gameID, bool ignored);
  void unignore(const std::string& identifier);

  // A finished download of an upgrade removes its entry.
  void onFetchComplete(const QXDownloadRecordPtr& record);

 private:
  QXDownloadRecordPtr entry(const std::string& gameID) const;

  std::vector<QXDownloadRecordPtr> entries_;
  std::vector<IgnoredRow> ignored_;
  std::optional<std::string> expanded_;
  int segment_ = 0;
  std::shared_ptr<UpdatesModel*> self_ = std::make_shared<UpdatesModel*>(this);
};

}  // namespace qx
