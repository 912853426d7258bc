/*
 * Keeps the engine's records in order behind one recursive mutex that every member takes, so the
 * engine can hold it across several calls. Each write goes through writeIgnoringBatch, which
 * encodes the whole list and saves it unless what is stored already matches or an unreadable file
 * is being kept. put and remove clear that keep flag. load reads the file, sets a damaged one
 * aside, and appends the stored records whose gameIDs are new, paused.
 */
#include "apps/download_list.h"

#include <unordered_set>

#include "base/log.h"
#include "core/damaged_file.h"
#include "core/stored_list.h"

namespace qx {

namespace {

// True when every stored item is a record of the current version.
bool allCurrent(const Array& items) {
  for (const Value& item : items)
    if (item[kCurVersionKey] != Value(QXDownloadRecord::kCurrentVersion)) return false;
  return true;
}

}  // namespace

std::vector<QXDownloadRecordPtr> DownloadList::records() const {
  std::lock_guard guard(mutex_);
  return records_;
}

size_t DownloadList::size() const {
  std::lock_guard guard(mutex_);
  return records_.size();
}

// A linear scan returning the first match, with the caller holding the mutex; a record without a
// gameID never matches.
int DownloadList::indexOfLocked(const std::string& gameID) const {
  for (size_t i = 0; i < records_.size(); ++i)
    if (records_[i]->gameID.get() == gameID) return static_cast<int>(i);
  return -1;
}

int DownloadList::indexOf(const std::optional<std::string>& gameID) const {
  if (!gameID) return -1;
  std::lock_guard guard(mutex_);
  return indexOfLocked(*gameID);
}

QXDownloadRecordPtr DownloadList::find(const std::optional<std::string>& gameID) const {
  std::lock_guard guard(mutex_);
  // indexOf locks the mutex again, which the recursive mutex allows.
  int index = indexOf(gameID);
  return index < 0 ? nullptr : records_[index];
}

// Replacing keeps the position: with [a, b, c], putting a new b gives [a, b', c]. A record without
// a gameID is always appended.
void DownloadList::put(const QXDownloadRecordPtr& record) {
  std::lock_guard guard(mutex_);
  int index = indexOf(record->gameID.get());
  if (index < 0) {
    records_.push_back(record);
  } else {
    records_[index] = record;
  }
  changed();
}

bool DownloadList::remove(const std::optional<std::string>& gameID) {
  std::lock_guard guard(mutex_);
  int index = indexOf(gameID);
  if (index < 0) return false;
  records_.erase(records_.begin() + index);
  changed();
  return true;
}

void DownloadList::setBatch(bool running) {
  std::lock_guard guard(mutex_);
  batch_ = running;
}

bool DownloadList::inBatch() const {
  std::lock_guard guard(mutex_);
  return batch_;
}

void DownloadList::write() {
  std::lock_guard guard(mutex_);
  if (!batch_) writeIgnoringBatch();
}

bool DownloadList::isStored() const {
  const Value& stored = storage_.stored();
  // Compares item by item against what was last read or saved; a different length means the list
  // changed.
  if (!stored.isArray() || stored.array().size() != records_.size()) return false;
  for (size_t i = 0; i < records_.size(); ++i)
    if (!records_[i]->isStoredAs(stored.array()[i].map())) return false;
  return true;
}

void DownloadList::writeIgnoringBatch() {
  std::lock_guard guard(mutex_);
  // While an unreadable file is kept nothing is written, so that file stays until the list
  // changes.
  if (keepUnreadableFile_ || isStored()) return;
  Array stored;
  stored.reserve(records_.size());
  for (const auto& record : records_) stored.emplace_back(record->encode());
  // A failed write is not fatal: the next change writes the whole list again.
  if (Status status = storage_.save(Value(std::move(stored))); !status)
    logLine("download queue not saved: " + status.message());
}

void DownloadList::writeAndFold() {
  std::lock_guard guard(mutex_);
  writeIgnoringBatch();
  // Folding is skipped too, leaving the kept file as it is.
  if (keepUnreadableFile_) return;
  if (Status status = storage_.fold(); !status)
    logLine("download queue not folded into its file: " + status.message());
}

void DownloadList::writeIfDue(double now) {
  std::lock_guard guard(mutex_);
  // For example, a first call at 10.0 sets the mark and returns, a call at 10.6 returns, and one
  // at 11.2 writes and moves the mark to 11.2. Only this method moves the mark.
  if (!lastWrite_) lastWrite_ = now;  // the headers were just written
  if (batch_ || now - *lastWrite_ < 1.0) return;
  lastWrite_ = now;
  writeIgnoringBatch();
}

std::optional<std::vector<QXDownloadRecordPtr>> DownloadList::load() {
  // Read under the lock too: a record removed between the read and the appending would come back.
  std::lock_guard guard(mutex_);
  Status read = storage_.load();
  const Value& stored = storage_.stored();
  if (!read || !(stored.isNull() || stored.isArray())) {
    const std::string reason = read ? "it holds no list" : read.message();
    // A file that cannot be moved aside must not be overwritten by the next change either.
    keepUnreadableFile_ = !setAsideDamagedFile(
        file(), reason, "the download queue starts empty; partial files stay where they are");
    storage_.forget();
    return std::nullopt;
  }
  // An item of another version keeps the file from being written until the list changes; its
  // records are still decoded below.
  if (!allCurrent(stored.array())) keepUnreadableFile_ = true;
  if (stored.isNull()) return std::nullopt;

  // Seeded with the list's gameIDs, so a record already in the list wins over the file's, and of
  // duplicates in the file only the first is appended: list {g1}, file [g1, g2, g2] appends one g2
  // yet returns all three.
  std::unordered_set<std::string> listed;
  for (const auto& record : records_)
    if (auto gameID = record->gameID.get()) listed.insert(*gameID);
  std::vector<QXDownloadRecordPtr> loaded;
  loaded.reserve(stored.array().size());
  for (const Value& item : stored.array()) {
    auto record = QXDownloadRecord::decode(item.map());
    loaded.push_back(record);
    auto gameID = record->gameID.get();
    if (!gameID || !listed.insert(*gameID).second) continue;
    record->dowloadState = QXDownloadStatePaused;
    records_.push_back(record);
  }
  return loaded;
}

}  // namespace qx
