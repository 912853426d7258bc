#pragma once
// One game package that the client downloads, has downloaded or offers as an upgrade. Records are
// shared (std::shared_ptr): the download list, the install engine, pages and screens hold the same
// object, so a change made by one engine is seen by every holder.
//
// Threads: every property may be read and written from any thread. The download engine writes
// lengths, speed and state on the engine task queue and notifies its observers on the main queue
// after the change, so an observer always sees the values of the step it is told about.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/synced.h"
#include "base/value.h"

namespace qx {
class HttpRequest;
}

// Steps that the download engine last reached (`dowloadState`).
enum QXDownloadState : std::int32_t {
  QXDownloadStateNew = 0,        // created, never queued
  QXDownloadStateQueued = 1,     // a request was created and queued (add or resume)
  QXDownloadStatePaused = 2,     // paused by the user, or restored from the queue file
  QXDownloadStateCancelled = 3,  // deleted from the queue
  QXDownloadStateStarted = 4,    // the request started
  QXDownloadStateFinished = 5,   // the download finished
  QXDownloadStateFailed = 6,     // the request failed for a reason other than cancellation
};

class QXDownloadRecord {
 public:
  using Text = qx::Synced<std::optional<std::string>>;

  // The stored form's version; records of any other version load as empty records.
  static constexpr std::int64_t kCurrentVersion = 2;

  // "identifier_version"; the identifier alone without a version; nothing without an identifier.
  static std::optional<std::string> createGameID(const std::optional<std::string>& identifier,
                                                 const std::optional<std::string>& version);

  // Stored properties.
  Text gameID;
  Text serverGameID;
  Text identifier;
  Text url;
  Text displayName;
  Text tempPath;
  Text downloadPath;
  Text iconUrl;
  Text versionString;
  std::atomic<std::uint64_t> contentLenth{0};  // total bytes; 0 means unknown
  std::atomic<std::uint64_t> tempLenth{0};     // bytes on disk

  // Run-time properties.
  std::atomic<std::int32_t> dowloadState{QXDownloadStateNew};
  qx::Synced<std::shared_ptr<qx::HttpRequest>> request;  // set when a request is made for it
  std::atomic<bool> isFailed{false};
  Text
      failureReason;  // why the last request failed, in the transfer's words; cleared with isFailed
  std::atomic<bool> isInstalling{false};
  Text description;
  Text publishUrl;
  Text webGameUrl;
  std::atomic<std::uint64_t> lastReadLenth{0};  // bytes since the last speed sample
  std::atomic<double> lastDate{0};              // monotonic seconds of the last speed sample
  std::atomic<std::uint64_t> speed{0};          // KiB per second

  // Derived from the request.
  bool isExecuting() const;   // a request is set and running now
  bool isRequesting() const;  // a request is set, neither cancelled nor finished
  bool isWaiting() const;     // requesting but not running yet (queued behind others)
  bool isDownloadFinish() const;

  // The stored form: "CUR_VERSION" 2, the nine strings (absent ones left out) and two lengths.
  qx::Map encode() const;
  // Whether encode() would give exactly `stored`, found without building it: telling that a
  // saved record is unchanged costs no copy of its texts.
  bool isStoredAs(const qx::Map& stored) const;
  // A record from its stored form; with any other "CUR_VERSION" an empty record.
  static std::shared_ptr<QXDownloadRecord> decode(const qx::Map& stored);
};

using QXDownloadRecordPtr = std::shared_ptr<QXDownloadRecord>;
