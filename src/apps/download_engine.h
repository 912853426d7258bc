#pragma once
// Fetches game packages over HTTP into the download directory: an ordered download list, at most
// three transfers at once, resume from the partial file, progress and speed, pause, resume and
// delete one by one or in batches, the list kept in "downloading.cfg" across launches, and every
// step told to the observers (QXDownloadDelegate), then to the delegate (the app manager core).
//
// Threads: callers may use every operation from any thread. The list and the queue file are
// guarded by the list's re-entrant lock, held by add, pause, cancel and every change of the list.
// The transfer facility calls back on the main queue; the engine moves each step's record change
// onto the serial engine task queue and then notifies the observers on the main queue, so they
// always see the record after the change, in the order of the steps.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "apps/download_delegate.h"
#include "apps/download_list.h"
#include "apps/engine_base.h"
#include "net/http/http_delegate.h"
#include "net/http/http_request_queue.h"

class QXDownloadEngine final : public QXEngineBase<QXDownloadDelegate> {
 public:
  using GameID = std::optional<std::string>;
  using Records = std::vector<QXDownloadRecordPtr>;
  using Progress = std::shared_ptr<qx::HttpProgressDelegate>;

  static constexpr int kMaxConcurrentTransfers = 3;

  // Created on first use (thread-safe); one per Services (core/services.h).
  static QXDownloadEngine& downloadEngine();

  // Queues the record: nothing when it or its gameID is absent or its gameID is already queued or
  // running. A record whose gameID is in the list takes that entry's place.
  void addWithDownloadRecord(const QXDownloadRecordPtr& record, const Progress& progress = nullptr);
  void addWithDownloadRecordAsyn(const QXDownloadRecordPtr& record);  // on the engine task queue
  void resumeWithDownloadRecord(const QXDownloadRecordPtr& record,
                                const Progress& progress = nullptr);
  void resumeWithDownloadRecordAsyn(const QXDownloadRecordPtr& record);  // on the engine task queue
  // Resumes the record of the list with this gameID; nothing when there is none.
  void resumeWithGameID(const GameID& gameID);
  void resumeWithGameIDAsyn(const GameID& gameID);  // on the default global queue
  // Stops the transfer; the record and its partial file stay.
  void pauseWithGameID(const GameID& gameID);
  // Stops the transfer and removes the record from the list; files stay.
  void cancelWithGameID(const GameID& gameID);
  // Stops every queued transfer of this URL; records and list are left as they are.
  void cancel(const std::string& url);

  // The single operation on each record in order, the queue file written once at the end, then
  // the finish block on the calling thread.
  void addDownloadBatch(const Records& records, const std::function<void()>& finish);
  void pauseDownloadBatch(const Records& records, const std::function<void()>& finish);
  void cancelDownloadBatch(const Records& records, const std::function<void()>& finish);

  // Queries; each takes the lock.
  bool isInRequestQueueWithGameID(const GameID& gameID) const;
  bool isInDownloadQueueWithGameID(const GameID& gameID) const;
  int indexInDownloadingQueueWithGameID(const GameID& gameID) const;
  int getDownloadRecordIndexWithGameID(const GameID& gameID) const;
  QXDownloadRecordPtr getDownloadRecordWithGameID(const GameID& gameID) const;
  Records getDownloadList() const;  // a copy; the records are shared
  size_t getDownloadCount() const;
  size_t getRequestCount() const;
  qx::HttpRequestPtr getRequestWithUrl(const std::string& url) const;

  // Records a finished package for installation. Set once by the app manager core before any
  // download runs. Called with the list's lock held (on the engine task queue, or at start from
  // finishWholeFiles), before the record leaves the list, so that a process killed at any moment
  // leaves the package either in the download list with its whole file or queued for installation,
  // never neither.
  using HandOff = std::function<void(const QXDownloadRecordPtr&)>;
  void setFinishedHandOff(HandOff handOff);

  // Finishes, without a new transfer, each download of the list that is not running and whose
  // package is whole on disk: the final file, or a partial file that holds every byte. That is
  // what a process killed between the end of a transfer and its hand-off leaves. Observers hear
  // fetchComplete with no request. Called at start, before any download is queued.
  void finishWholeFiles();

  // Deletes the record's partial file, only when its path lies inside the download directory:
  // the path comes from the queue file and names nothing else for sure.
  static void removePartialFile(const QXDownloadRecord& record);

  // Builds a request for the URL and queues it; the user information carries the record.
  qx::HttpRequestPtr createRequest(const std::string& url, const QXDownloadRecordPtr& record,
                                   const Progress& progress = nullptr);

  // Paths. Files are kept apart per game, so two games whose URLs end in the same file name never
  // share a partial or a final file.
  static std::filesystem::path getDownloadDir();
  static std::filesystem::path getSavePath(const std::string& url, const std::string& gameID);
  static std::filesystem::path getTempPath(const std::string& url, const std::string& gameID);
  // The save path under a download directory worked out once: a long queue pays for that
  // directory's path once, not per record.
  static std::string getSavePathIn(const std::filesystem::path& downloadDir, const std::string& url,
                                   const std::string& gameID);
  static std::string tempPathOf(std::string savePath);  // the partial file beside it
  static void creatDir();
  static void creatDirWithPath(const std::filesystem::path& path);  // the parent of the path

  // False keeps the screen from locking; true lets it lock again.
  static void setAutoLockScreen(bool autoLock);

  // The queue file.
  static std::filesystem::path getDownloadingCfgPath();
  void updateDownloadingCfg();  // unless a batch runs
  // On the engine task queue, batch or not, leaving the file alone holding the list (at
  // resignation).
  void updateDownloadingCfgAysn();
  // Restores the records of the file that are not in the list yet, paused. Returns every record
  // of the file; nothing when it is missing or unreadable.
  std::optional<Records> loadDownloadingCfg();
  void loadDownloadingCfgAysn();
  // Loads, then queues every record of the file again.
  void loadDownloadingCfgToDownload();
  void loadDownloadingCfgToDownloadAysn();

 private:
  QXDownloadEngine();

  // The record of a request, from its user information; empty once nobody holds the record.
  static QXDownloadRecordPtr recordOf(const qx::HttpRequestPtr& request);

  // The finished record goes to the hand-off, then leaves the list. Takes the lock.
  void finish(const QXDownloadRecordPtr& record);
  // Whether the record's package is whole at the engine's own paths for it under the download
  // directory, whose game directories (full paths) are listed; a whole partial file is moved into
  // place first.
  static bool wholeOnDisk(QXDownloadRecord& record, const std::filesystem::path& downloadDir,
                          const std::unordered_set<std::string>& gameDirectories);

  // Stops the requests of the gameID and gives their records the state; the lock is held.
  void stop(const std::string& gameID, QXDownloadState state);
  // Holds the lock for the whole batch and writes the queue file once at its end.
  template <class Operation>
  void runBatch(const Records& records, const std::function<void()>& finish, Operation operation);
  qx::HttpRequestPtr makeRequest(const std::string& url, const QXDownloadRecordPtr& record,
                                 const Progress& progress);
  // Hands the request to the request queue, or, during a batch, once the batch has written the
  // queue file: no transfer starts before the file names its record. The lock is held.
  void startOrHold(const qx::HttpRequestPtr& request);
  // The queued requests and those a running batch holds; the lock is held.
  std::vector<qx::HttpRequestPtr> requestsLocked() const;

  // Facility callbacks, on the main queue.
  class QueueListener;
  class DataListener;
  void requestStarted(const qx::HttpRequestPtr& request);
  void requestHeaders(const qx::HttpRequestPtr& request);
  void requestData(const qx::HttpRequestPtr& request, std::int64_t length);
  void requestFinished(const qx::HttpRequestPtr& request);
  void requestFailed(const qx::HttpRequestPtr& request);
  void queueFinished();

  using Notify = void (QXDownloadDelegate::*)(const qx::HttpRequestPtr&,
                                              const QXDownloadRecordPtr&);
  // Runs change on the engine task queue and then notify on the main queue, both only while the
  // request is still its record's live request: a paused or deleted download hears nothing more.
  void step(const qx::HttpRequestPtr& request, std::function<void(QXDownloadRecord&)> change,
            Notify notify, std::function<void()> after = {});

  std::shared_ptr<QueueListener> queueListener_;
  std::shared_ptr<DataListener> dataListener_;
  std::shared_ptr<qx::HttpRequestQueue> queue_;
  qx::DownloadList list_;
  HandOff handOff_;                               // set before any download runs, then only read
  std::vector<qx::HttpRequestPtr> heldRequests_;  // guarded by the list's lock
};
