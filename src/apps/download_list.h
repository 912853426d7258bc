#pragma once
// The download engine's ordered list of records and its queue file "downloading.cfg".
//
// Lock: one re-entrant lock guards the list, the batch flag and every write of the file. It is
// re-entrant because the engine holds it across an operation (add, pause, cancel) that ends by
// writing the file, which takes it again. Every member takes it; lock() lets the engine hold it
// across several steps.
//
// A change is appended to the file's journal (core/journaled_array_file.h) and the two are folded
// into the file alone when the client resigns. A file that exists but cannot be read (truncated,
// garbage, records of another version) loads as an empty queue and is kept as it is until the
// list changes, so a read failure never turns into lost downloads by itself. A write of what is
// stored already (as last read or written) is skipped: each write costs an fsync, and a command
// that changed nothing leaves the files untouched.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apps/download_record.h"
#include "base/value.h"
#include "core/journaled_array_file.h"

namespace qx {

class DownloadList {
 public:
  explicit DownloadList(std::filesystem::path file) : storage_(std::move(file)) {}

  std::recursive_mutex& lock() const { return mutex_; }
  const std::filesystem::path& file() const { return storage_.file(); }

  std::vector<QXDownloadRecordPtr> records() const;
  size_t size() const;
  // -1 when no record has the gameID (or the gameID is absent).
  int indexOf(const std::optional<std::string>& gameID) const;
  QXDownloadRecordPtr find(const std::optional<std::string>& gameID) const;
  // Puts the record in the place of the one with its gameID, or appends it.
  void put(const QXDownloadRecordPtr& record);
  // Whether a record with the gameID was there.
  bool remove(const std::optional<std::string>& gameID);

  // While a batch runs, write() does nothing; the batch writes once at its end.
  void setBatch(bool running);
  bool inBatch() const;
  // Writes the list unless a batch runs.
  void write();
  // Writes the list whether or not a batch runs.
  void writeIgnoringBatch();
  // Writes the list whether or not a batch runs and leaves it in the file alone, journal folded
  // in: for when the client goes away.
  void writeAndFold();
  // Writes unless a batch runs or the last write is less than a second old (at monotonic time
  // `now`, in seconds): transfer progress is saved about once a second, not at every read.
  void writeIfDue(double now);

  // Appends, in file order, each stored record that has a gameID not yet in the list, with state
  // paused. Returns every record of the file (the skipped ones too); nothing when the file is
  // missing or cannot be read.
  std::optional<std::vector<QXDownloadRecordPtr>> load();

 private:
  int indexOfLocked(const std::string& gameID) const;
  // Whether what is stored is the list as it stands, found without encoding it: most writes (a
  // pause, the resignation after a command that changed nothing) have nothing to store.
  bool isStored() const;
  void changed() { keepUnreadableFile_ = false; }

  mutable std::recursive_mutex mutex_;
  JournaledArrayFile storage_;
  std::vector<QXDownloadRecordPtr> records_;
  bool batch_ = false;
  bool keepUnreadableFile_ = false;
  std::optional<double> lastWrite_;  // monotonic seconds, for writeIfDue()
};

}  // namespace qx
