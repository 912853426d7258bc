#pragma once
// Finds upgrades for the installed applications: sends the portal every installed bundle
// identifier with its version ("/update.html") and keeps each offered package as a download
// record ready to be queued. The category data of the answer goes into the category database.
//
// Threads: loadUpdateList blocks its caller (a background queue) for the whole request;
// observers hear fetchUpdate and fetchUpdateListComplete on that thread. mutex_ guards the
// upgrade map, the time of the last refresh and the requesting flag, so two callers never send
// two requests and screens on other threads read whole copies.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apps/download_record.h"
#include "apps/engine_base.h"
#include "apps/update_delegate.h"
#include "base/value.h"

class QXUpdateEngine : public QXEngineBase<QXUpdateDelegate> {
 public:
  static constexpr int kRefreshMinutes = 20;
  static constexpr const char* kNoDescription = "暂无升级描述";

  // Created on first use; one per Services (core/services.h).
  static QXUpdateEngine& updateEngine();

  // Refreshes from the portal unless a refresh succeeded within 20 minutes or one is running;
  // returns the offered upgrades (unordered).
  std::vector<QXDownloadRecordPtr> loadUpdateList();
  // loadUpdateList on the lowest-priority global queue.
  void loadUpdateListAsyn();
  QXDownloadRecordPtr getRecordWithIdentifier(const std::string& identifier) const;
  std::vector<QXDownloadRecordPtr> getMutableList() const;
  size_t getUpdateCount() const;
  // The application's download finished: its offer goes.
  void finishDownloadWithIdentifier(const std::string& identifier);
  // Writes the category data of one answer entry into the category database.
  static void updateToLocal(const std::string& identifier, const qx::Value& entry);

 private:
  QXUpdateEngine() = default;
  // Whether this caller may refresh now (and is marked as refreshing).
  bool beginRefresh();
  void endRefresh(bool succeeded);
  void applyAnswer(const qx::Map& answer, const std::map<std::string, qx::Value>& installed);

  mutable std::mutex mutex_;
  std::map<std::string, QXDownloadRecordPtr> updates_;
  std::optional<double> lastRefresh_;  // wall seconds of the last successful refresh
  bool requesting_ = false;
};
