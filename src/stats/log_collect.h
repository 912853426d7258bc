#pragma once
// The event collector: counts identical statistics records and uploads the table as one
// m9-enveloped, gzip-compressed text to "/stat.html", at the first 2-second tick at least 600
// seconds after the previous upload (or when there was none yet) and at once on stop().
//
// Records are added from any thread (main thread, shared background queue); mutex_ guards the
// table and the last-upload time. Uploads are rendered, cleared and started on the shared
// background queue, one at a time. The table lives in memory only. The collector hears the ticker
// only while its table holds records, so an idle client is not woken for it.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/ticker.h"
#include "stats/event_record.h"

class QXLogCollect final : public qx::TickObserver {
 public:
  // Created on first use, with a 2-second tick interval; one per Services (core/services.h).
  static QXLogCollect& sharedInstance();

  // Adds one occurrence of the record; an empty text is ignored.
  static void addLogWithKey(std::string_view record);
  // Fills the format of the catalogue (stats/event_codes.h) and adds the result.
  static void addLogWithFormat(std::string_view format, std::initializer_list<qx::RecordArg> args);
  // Does nothing: the collector exists from its first use.
  static void start() {}
  // Uploads what the table holds now, whatever the time since the last upload.
  static void stop();

  void addLog(std::string_view record);
  // "record=count" lines joined by "\n", in the table's order, without clearing it.
  std::string getLogsString() const;
  void clearLogs();
  // True when nothing was uploaded yet, or 600 whole seconds (either way) have passed since.
  bool checkTimeToPost() const;
  // Queues the upload of the table on the shared background queue.
  void postCollectLog();
  // Ticker step, main thread: queues an upload when checkTimeToPost holds.
  void handleTick(double elapsedSeconds) override;

  // A copy of the table, for status displays and tests.
  std::map<std::string, std::int64_t> logs() const;
  // Uploads started and not yet answered (or failed); the client waits for them before exit.
  int pendingUploads() const;

 private:
  QXLogCollect() = default;
  // Background queue: renders and clears the table, then starts the request.
  void uploadNow();
  std::string renderLocked() const;  // mutex_ held

  mutable std::mutex mutex_;
  std::map<std::string, std::int64_t> table_;  // guarded by mutex_
  std::optional<double> lastUpload_;           // wall seconds; guarded by mutex_
  int pendingUploads_ = 0;                     // guarded by mutex_
};
