/*
 * Keeps two saved lists of download records: packages waiting to be installed (pkgList_, newest
 * first) and the install queue (installing_, with an attempt count per game). Every change to a
 * list rewrites that list's file while mutex_ is held. Queued installs and queued removals each
 * drain through a single runner loop guarded by a flag. Attempts are counted and saved before each
 * service call, so takeInterrupted() can later give up on a package whose installation kept
 * stopping the process. Observers hear begin and complete through performDelegates, on the thread
 * doing the work.
 */
#include "apps/install_pkg_engine.h"

#include <algorithm>

#include "apps/mobile_installation.h"
#include "base/log.h"
#include "core/damaged_file.h"
#include "core/dispatch_queue.h"
#include "core/fail_point.h"
#include "core/services.h"
#include "core/stored_list.h"
#include "core/util_file.h"

namespace {

using Records = QXInstallPkgEngine::Records;
using GameID = QXInstallPkgEngine::GameID;

auto byGameID(const GameID& gameID) {
  // An absent gameID matches nothing, so lookups with no id return null and erases remove nothing.
  return [gameID](const QXDownloadRecordPtr& r) { return gameID && r->gameID.get() == gameID; };
}

auto byIdentifierVersion(const GameID& identifier, const GameID& version) {
  return [identifier, version](const QXDownloadRecordPtr& r) {
    // An absent identifier or version matches records whose field is also absent.
    return r->identifier.get() == identifier && r->versionString.get() == version;
  };
}

template <class Pred>
QXDownloadRecordPtr findFirst(const std::deque<QXDownloadRecordPtr>& list, Pred pred) {
  auto it = std::find_if(list.begin(), list.end(), pred);
  return it == list.end() ? nullptr : *it;
}

template <class T>
void eraseFirst(std::deque<T>& list, const T& value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) list.erase(it);
}

void eraseFirstGameID(std::deque<QXDownloadRecordPtr>& list, const GameID& gameID) {
  auto it = std::find_if(list.begin(), list.end(), byGameID(gameID));
  if (it != list.end()) list.erase(it);
}

// Stored beside a queued record's own keys; readers of the record ignore it.
constexpr const char* kAttemptsKey = "InstallAttempts";

using Attempts = std::map<std::string, int>;

void writeRecords(const std::filesystem::path& path, const std::deque<QXDownloadRecordPtr>& list,
                  const Attempts* attempts = nullptr) {
  std::vector<qx::Map> stored;
  stored.reserve(list.size());
  for (const auto& record : list) {
    stored.push_back(record->encode());
    auto found =
        attempts ? attempts->find(record->gameID.get().value_or("")) : Attempts::const_iterator{};
    // Only the install queue file passes attempts, and only records that have a count get the
    // extra key.
    if (attempts && found != attempts->end()) stored.back().set(kAttemptsKey, found->second);
  }
  if (auto status = qx::writeStoredRecords(path, stored); !status.isOk())
    qx::logLine("install: cannot write " + path.string() + ": " + status.message());
}

void readRecords(const std::filesystem::path& path, std::deque<QXDownloadRecordPtr>& list,
                 Attempts* attempts = nullptr) {
  auto stored = qx::readStoredRecords(path, QXDownloadRecord::kCurrentVersion);
  if (!stored.isOk()) {
    // An unreadable file is set aside, and the list is left as it was.
    qx::setAsideDamagedFile(path, stored.status().message(), "the list starts empty");
    return;
  }
  for (const qx::Map& map : stored.value()) {
    auto record = QXDownloadRecord::decode(map);
    auto gameID = record->gameID.get();
    // Records with no gameID are dropped, including those that decoded empty because of a wrong
    // version.
    if (!gameID) continue;
    if (const qx::Value* tried = map.find(kAttemptsKey); attempts && tried)
      (*attempts)[*gameID] = static_cast<int>(tried->asInt());
    list.push_back(std::move(record));
  }
}

}  // namespace

QXInstallPkgEngine& QXInstallPkgEngine::installPkgEngine() {
  return *qx::services().shared<QXInstallPkgEngine>([] {
    auto* created = new QXInstallPkgEngine();
    // The shared engine reads both files once, when it is first created.
    created->loadCfg();
    return created;
  });
}

QXInstallPkgEngine::QXInstallPkgEngine() = default;

std::filesystem::path QXInstallPkgEngine::getPkgCfgPath() {
  return QXUtilFile::dataPath("InstallPkg.cfg");
}
std::filesystem::path QXInstallPkgEngine::getInstallingCfgPath() {
  return QXUtilFile::dataPath("Installing.cfg");
}

void QXInstallPkgEngine::writePkgCfgLocked() const { writeRecords(getPkgCfgPath(), pkgList_); }
void QXInstallPkgEngine::writeInstallingCfgLocked() const {
  writeRecords(getInstallingCfgPath(), installing_, &attempts_);
}

int QXInstallPkgEngine::attemptsLocked(const QXDownloadRecordPtr& record) const {
  auto found = attempts_.find(record->gameID.get().value_or(""));
  // Records that were never counted give 0.
  return found == attempts_.end() ? 0 : found->second;
}

void QXInstallPkgEngine::addPkgRecord(const QXDownloadRecordPtr& record) {
  if (!record) return;
  std::lock_guard lock(mutex_);
  // Adding a game again removes its earlier entry and puts the new one at the front.
  eraseFirstGameID(pkgList_, record->gameID.get());
  pkgList_.push_front(record);
  writePkgCfgLocked();
}

void QXInstallPkgEngine::removePkgRecord(const QXDownloadRecordPtr& record) {
  if (!record) return;
  std::lock_guard lock(mutex_);
  eraseFirstGameID(pkgList_, record->gameID.get());
  writePkgCfgLocked();
}

void QXInstallPkgEngine::addInstallingRecord(const QXDownloadRecordPtr& record) {
  if (!record) return;
  std::lock_guard lock(mutex_);
  eraseFirstGameID(installing_, record->gameID.get());
  // Adding a game again moves it to the back of the queue.
  installing_.push_back(record);
  // Also resets its attempt count to zero.
  attempts_.erase(record->gameID.get().value_or(""));
  writeInstallingCfgLocked();
}

void QXInstallPkgEngine::removeInstallingRecord(const QXDownloadRecordPtr& record) {
  if (!record) return;
  std::lock_guard lock(mutex_);
  eraseFirstGameID(installing_, record->gameID.get());
  // The count is dropped together with the record, so the next time the game is queued it starts
  // from zero.
  attempts_.erase(record->gameID.get().value_or(""));
  writeInstallingCfgLocked();
}

void QXInstallPkgEngine::updatePkgCfg() {
  std::lock_guard lock(mutex_);
  writePkgCfgLocked();
}

void QXInstallPkgEngine::updateInstallingCfg() {
  std::lock_guard lock(mutex_);
  writeInstallingCfgLocked();
}

void QXInstallPkgEngine::updateInstallingCfgAsyn() {
  // The file is written later, on a high-priority global queue, not on the caller's thread.
  qx::globalQueue(qx::QueuePriority::High).async([this] { updateInstallingCfg(); });
}

void QXInstallPkgEngine::loadCfg() {
  std::lock_guard lock(mutex_);
  readRecords(getInstallingCfgPath(), installing_, &attempts_);
  readRecords(getPkgCfgPath(), pkgList_);
}

QXDownloadRecordPtr QXInstallPkgEngine::getPkgRecordWithGameID(const GameID& gameID) const {
  std::lock_guard lock(mutex_);
  return findFirst(pkgList_, byGameID(gameID));
}

QXDownloadRecordPtr QXInstallPkgEngine::getInstallingRecordWithGameID(const GameID& gameID) const {
  std::lock_guard lock(mutex_);
  return findFirst(installing_, byGameID(gameID));
}

QXDownloadRecordPtr QXInstallPkgEngine::getPkgRecordWithIdentifier(const GameID& identifier,
                                                                   const GameID& version) const {
  std::lock_guard lock(mutex_);
  return findFirst(pkgList_, byIdentifierVersion(identifier, version));
}

QXDownloadRecordPtr QXInstallPkgEngine::getInstallingRecordWithIdentifier(
    const GameID& identifier, const GameID& version) const {
  std::lock_guard lock(mutex_);
  return findFirst(installing_, byIdentifierVersion(identifier, version));
}

Records QXInstallPkgEngine::getPkgRecordsListWithIdentifier(const GameID& identifier) const {
  std::lock_guard lock(mutex_);
  Records found;
  std::copy_if(pkgList_.begin(), pkgList_.end(), std::back_inserter(found),
               [&](const QXDownloadRecordPtr& r) { return r->identifier.get() == identifier; });
  return found;
}

bool QXInstallPkgEngine::isInstallingWithGameID(const GameID& gameID) const {
  auto record = getInstallingRecordWithGameID(gameID);
  // True only while the game is in the install queue and its record is flagged as installing.
  return record && record->isInstalling;
}

bool QXInstallPkgEngine::isInUnstallQueueWithIdentifier(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  return std::find(uninstalling_.begin(), uninstalling_.end(), identifier) != uninstalling_.end();
}

Records QXInstallPkgEngine::getMutalePkgList() const {
  std::lock_guard lock(mutex_);
  // The vector is filled while the lock is held, so later changes to the list do not affect it.
  // The records themselves are still shared.
  return {pkgList_.begin(), pkgList_.end()};
}

Records QXInstallPkgEngine::getMutaleInstallingList() const {
  std::lock_guard lock(mutex_);
  return {installing_.begin(), installing_.end()};
}

size_t QXInstallPkgEngine::pkgCount() const {
  std::lock_guard lock(mutex_);
  return pkgList_.size();
}

size_t QXInstallPkgEngine::installingCount() const {
  std::lock_guard lock(mutex_);
  return installing_.size();
}

std::optional<int> QXInstallPkgEngine::lastInstallResultWithGameID(const GameID& gameID) const {
  std::lock_guard lock(mutex_);
  if (!gameID) return std::nullopt;
  auto it = lastResults_.find(*gameID);
  // Gives the code of the last service result for this game; nothing if none was recorded.
  return it == lastResults_.end() ? std::nullopt : std::optional<int>(it->second.code());
}

std::optional<std::string> QXInstallPkgEngine::lastInstallFailureWithGameID(
    const GameID& gameID) const {
  std::lock_guard lock(mutex_);
  if (!gameID) return std::nullopt;
  auto it = lastResults_.find(*gameID);
  // A successful last result gives nothing; a message is returned only for failures.
  if (it == lastResults_.end() || it->second) return std::nullopt;
  return it->second.message();
}

int QXInstallPkgEngine::runService(const QXDownloadRecordPtr& record, bool copy) {
  const auto path = record->downloadPath.get();
  if (auto gameID = record->gameID.get()) {
    // Counted before the call: a package that kills the process is not retried without end.
    std::lock_guard lock(mutex_);
    // Counted only when the record is in the install queue. install() adds the record to the queue
    // before calling this, so its calls are counted too.
    if (std::find(installing_.begin(), installing_.end(), record) != installing_.end()) {
      ++attempts_[*gameID];
      writeInstallingCfgLocked();
    }
  }
  // If the record has no downloadPath, the service is never called and the result is this error
  // with code -1.
  qx::Status result = qx::Status::error("the record names no package file", -1);
  if (path)
    result = copy ? QXMobileInstallation::copyToInstallWithReason(*path)
                  : QXMobileInstallation::installWithReason(*path);
  qx::failPoint("install-returned");
  if (!result)
    qx::logLine("install: " + record->gameID.get().value_or("?") + " failed with " +
                std::to_string(result.code()) + ": " + result.message());
  if (auto gameID = record->gameID.get()) {
    std::lock_guard lock(mutex_);
    // Stored by gameID, replacing that game's previous result.
    lastResults_[*gameID] = result;
  }
  return result.code();
}

void QXInstallPkgEngine::installInQueue(const QXDownloadRecordPtr& record, bool copy) {
  if (!record) return;
  // The record joins the back of the queue. If a runner is already draining the queue,
  // BeginInstallInQueue returns at once and that runner installs this record in turn. Otherwise
  // this call runs the whole queue on the caller's thread.
  addInstallingRecord(record);
  record->isInstalling = true;
  performDelegates([&](QXInstallDelegate& d) { d.addInstallingToQueue(record); });
  BeginInstallInQueue(copy);
}

void QXInstallPkgEngine::installQueuedRecord(const QXDownloadRecordPtr& record, bool copy) {
  // Returns early unless isInInstallQueueWithGameID accepts the gameID. Unlike installInQueue, it
  // neither adds the record nor resets its attempt count.
  if (!record || !isInInstallQueueWithGameID(record->gameID.get())) return;
  record->isInstalling = true;
  performDelegates([&](QXInstallDelegate& d) { d.addInstallingToQueue(record); });
  BeginInstallInQueue(copy);
}

QXInstallPkgEngine::Interrupted QXInstallPkgEngine::takeInterrupted() {
  Interrupted interrupted;
  std::lock_guard lock(mutex_);
  for (auto it = installing_.begin(); it != installing_.end();) {
    const QXDownloadRecordPtr record = *it;
    // A record stays queued while its saved count is below kMaxInstallAttempts. At the limit it
    // leaves the queue, its count is dropped and a kInstallerStopped error becomes its last
    // result.
    if (attemptsLocked(record) < kMaxInstallAttempts) {
      interrupted.retried.push_back(record);
      ++it;
      continue;
    }
    const std::string gameID = *record->gameID.get();
    qx::logLine("install: gave up " + gameID + ", whose installation stopped the client " +
                std::to_string(kMaxInstallAttempts) + " times");
    interrupted.givenUp.push_back(record);
    lastResults_[gameID] = qx::Status::error(
        "its installation stopped the client " + std::to_string(kMaxInstallAttempts) + " times",
        kInstallerStopped);
    attempts_.erase(gameID);
    it = installing_.erase(it);
  }
  // The file is rewritten only when a record was removed.
  if (!interrupted.givenUp.empty()) writeInstallingCfgLocked();
  return interrupted;
}

void QXInstallPkgEngine::BeginInstallInQueue(bool copy) {
  {
    std::lock_guard lock(mutex_);
    // Only one runner exists at a time. A later caller returns after queueing its record, and the
    // active runner picks that record up because it checks the queue again after each install.
    if (installRunnerActive_) return;
    installRunnerActive_ = true;
  }
  for (;;) {
    QXDownloadRecordPtr record;
    {
      std::lock_guard lock(mutex_);
      // The flag is cleared under the same lock as the emptiness check. A record queued afterwards
      // therefore starts a new runner instead of waiting with no runner to take it.
      if (installing_.empty()) {
        installRunnerActive_ = false;
        return;
      }
      // The front is read, not popped. It stays in the queue and in the file during the install,
      // so an interrupted run finds it again.
      record = installing_.front();
    }
    record->isInstalling = true;
    performDelegates([&](QXInstallDelegate& d) { d.installBegin(record); });
    // The result is not returned here; callers read it through lastInstallResultWithGameID.
    runService(record, copy);
    record->isInstalling = false;
    // Removed before installComplete, so observers already see the queue without this record.
    removeInstallingRecord(record);
    performDelegates([&](QXInstallDelegate& d) { d.installComplete(record); });
  }
}

int QXInstallPkgEngine::install(const QXDownloadRecordPtr& record, bool copy) {
  if (!record) return -1;
  addInstallingRecord(record);
  record->isInstalling = true;
  performDelegates([&](QXInstallDelegate& d) { d.installBegin(record); });
  const int result = runService(record, copy);
  record->isInstalling = false;
  // Unlike the queue runner, observers here hear installComplete before the record leaves the
  // queue.
  performDelegates([&](QXInstallDelegate& d) { d.installComplete(record); });
  removeInstallingRecord(record);
  return result;
}

void QXInstallPkgEngine::unInstallInQueue(const std::string& identifier) {
  if (identifier.empty()) return;
  {
    std::lock_guard lock(mutex_);
    // Duplicates are allowed; each one is removed separately.
    uninstalling_.push_back(identifier);
  }
  BeginUnInstallInQueue();
}

int QXInstallPkgEngine::unInstall(const std::string& identifier) {
  if (identifier.empty()) return -1;
  performDelegates([&](QXInstallDelegate& d) { d.unInstallBegin(identifier); });
  const int result = QXMobileInstallation::unInstall(identifier);
  // A result of -1 means the device refused the removal, and then no completion is reported.
  if (result != -1)
    performDelegates([&](QXInstallDelegate& d) { d.unInstallComplete(identifier); });
  return result;
}

void QXInstallPkgEngine::BeginUnInstallInQueue() {
  {
    std::lock_guard lock(mutex_);
    if (unInstallRunnerActive_) return;
    unInstallRunnerActive_ = true;
  }
  for (;;) {
    std::string identifier;
    {
      std::lock_guard lock(mutex_);
      if (uninstalling_.empty()) {
        unInstallRunnerActive_ = false;
        return;
      }
      identifier = uninstalling_.front();
    }
    if (unInstall(identifier) == -1)
      qx::logLine("uninstall: the device refused to remove " + identifier +
                  "; dropped from the queue");
    std::lock_guard lock(mutex_);
    // The identifier is removed only after the attempt, refused or not, so
    // isInUnstallQueueWithIdentifier stays true while it runs. Only one occurrence is erased,
    // matching the one read from the front.
    eraseFirst(uninstalling_, identifier);
  }
}
