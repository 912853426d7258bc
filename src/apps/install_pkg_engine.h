#pragma once
// Installs downloaded packages on the device and removes applications, one at a time, through
// QXMobileInstallation. Keeps three lists: the downloaded packages (newest first, stored in
// "InstallPkg.cfg"), the install queue (first in first out, stored in "Installing.cfg") and the
// uninstall queue of bundle identifiers (not stored). Records are identified by gameID.
//
// Threads: every operation may be called from any thread; installations and removals run on the
// caller's thread and callers keep them off the main queue. One lock (mutex_) guards the three
// lists, the two runner flags, the remembered results and every write of the two files; the
// service calls and the observer calls run outside it. So at most one install runner and one
// uninstall runner work at a time: a queued call made while a runner works only appends, and
// that runner picks the new entry up. Observers are called on the running thread.

#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apps/download_record.h"
#include "apps/engine_base.h"
#include "apps/install_delegate.h"
#include "base/status.h"

class QXInstallPkgEngine final : public QXEngineBase<QXInstallDelegate> {
 public:
  using Records = std::vector<QXDownloadRecordPtr>;
  using GameID = std::optional<std::string>;

  // Calls of the service for one queued package, counted across runs in "Installing.cfg": a
  // package whose installation killed the process this often is given up at the next start.
  static constexpr int kMaxInstallAttempts = 2;
  // The result remembered for a package given up that way.
  static constexpr int kInstallerStopped = -10;

  // The installations that a previous run left in the queue.
  struct Interrupted {
    Records retried;  // still queued; the runner installs them again
    Records givenUp;  // their installation stopped the process kMaxInstallAttempts times
  };

  // Created on first use (thread-safe), one per Services; loads both files when created.
  static QXInstallPkgEngine& installPkgEngine();

  // List maintenance; each change rewrites its file at once.
  void addPkgRecord(const QXDownloadRecordPtr& record);     // to the front, replacing its gameID
  void removePkgRecord(const QXDownloadRecordPtr& record);  // the package file stays
  void addInstallingRecord(const QXDownloadRecordPtr& record);  // to the end, replacing its gameID
  void removeInstallingRecord(const QXDownloadRecordPtr& record);
  void updatePkgCfg();
  void updateInstallingCfg();
  void updateInstallingCfgAsyn();  // on the high-priority global queue
  // Appends the stored records that have a gameID; restored installations wait for the next
  // queued one to start the runner.
  void loadCfg();
  static std::filesystem::path getPkgCfgPath();         // "InstallPkg.cfg"
  static std::filesystem::path getInstallingCfgPath();  // "Installing.cfg"

  // Queries.
  QXDownloadRecordPtr getPkgRecordWithGameID(const GameID& gameID) const;
  QXDownloadRecordPtr getInstallingRecordWithGameID(const GameID& gameID) const;
  QXDownloadRecordPtr getPkgRecordWithIdentifier(const GameID& identifier,
                                                 const GameID& version) const;
  QXDownloadRecordPtr getInstallingRecordWithIdentifier(const GameID& identifier,
                                                        const GameID& version) const;
  Records getPkgRecordsListWithIdentifier(const GameID& identifier) const;
  bool isExistPkgWithGameID(const GameID& gameID) const {
    return getPkgRecordWithGameID(gameID) != nullptr;
  }
  bool isExistPkgWithIdentifier(const GameID& identifier, const GameID& version) const {
    return getPkgRecordWithIdentifier(identifier, version) != nullptr;
  }
  bool isInInstallQueueWithGameID(const GameID& gameID) const {
    return getInstallingRecordWithGameID(gameID) != nullptr;
  }
  bool isInstallingWithGameID(const GameID& gameID) const;
  bool isInUnstallQueueWithIdentifier(const std::string& identifier) const;
  Records getMutalePkgList() const;  // copies; the records are shared
  Records getMutaleInstallingList() const;
  size_t pkgCount() const;
  size_t installingCount() const;
  // The service's result of the last installation of this gameID in this process, if any.
  std::optional<int> lastInstallResultWithGameID(const GameID& gameID) const;
  // What the service said was wrong with that installation; empty when it succeeded.
  std::optional<std::string> lastInstallFailureWithGameID(const GameID& gameID) const;

  // Queues the record and, unless a runner works, works the queue off on this thread.
  void installInQueue(const QXDownloadRecordPtr& record, bool copy);
  // Starts the installation of a record that is already queued (a finished download the download
  // engine handed off): as installInQueue, but nothing when the record has left the queue, so a
  // package is never installed twice for one hand-off.
  void installQueuedRecord(const QXDownloadRecordPtr& record, bool copy);
  // At start, before anything is queued: drops the installations that stopped the process too
  // often (they stay in the package list, and their result is kInstallerStopped) and reports
  // what is left for the runner, which the caller starts.
  Interrupted takeInterrupted();
  // Installs at once on this thread, outside the queue; the service's result, -1 for an absent
  // record.
  int install(const QXDownloadRecordPtr& record, bool copy);
  // The install runner: works off the whole queue, one package at a time, unless another runner
  // already works (then returns at once).
  void BeginInstallInQueue(bool copy);
  // Queues the identifier (an empty one is ignored) and, unless a runner works, works the
  // uninstall queue off on this thread.
  void unInstallInQueue(const std::string& identifier);
  // Removes at once; the service's result (-1 for an empty identifier).
  int unInstall(const std::string& identifier);
  // The uninstall runner. An identifier the service refuses is dropped from the queue without
  // unInstallComplete, so the runner moves on instead of asking again without end.
  void BeginUnInstallInQueue();

 private:
  QXInstallPkgEngine();

  // Calls the service for the record and remembers the result.
  int runService(const QXDownloadRecordPtr& record, bool copy);
  // With mutex_ held.
  void writePkgCfgLocked() const;
  void writeInstallingCfgLocked() const;

  // With mutex_ held: the attempts of a queued record.
  int attemptsLocked(const QXDownloadRecordPtr& record) const;

  mutable std::mutex mutex_;
  std::map<std::string, int> attempts_;  // by gameID, for the records of the install queue
  std::deque<QXDownloadRecordPtr> pkgList_;
  std::deque<QXDownloadRecordPtr> installing_;
  std::deque<std::string> uninstalling_;
  bool installRunnerActive_ = false;
  bool unInstallRunnerActive_ = false;
  std::map<std::string, qx::Status> lastResults_;
};
