#include "core/journaled_array_file.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "core/atomic_file.h"
#include "core/journal_format.h"
#include "core/property_list.h"
#include "platform/os_file.h"

namespace qx {
namespace {

// Below this the journal is left to grow even past the file: a fold costs more than it saves.
constexpr std::uint64_t kMinFoldBytes = 64 << 10;

}  // namespace

JournaledArrayFile::JournaledArrayFile(std::filesystem::path file)
    : file_(std::move(file)), journal_(file_.string() + ".journal") {}

Status JournaledArrayFile::load() {
  forget();
  std::error_code error;
  if (!std::filesystem::exists(file_, error)) return Status::ok();
  auto bytes = readFile(file_);
  if (!bytes) return Status::error("cannot read " + file_.string());
  auto value = readPropertyListBytes(*bytes);
  if (!value) return Status::error(file_.string() + ": " + value.status().message());
  stored_ = std::move(*value);
  if (!stored_.isArray()) return Status::ok();
  fileBytes_ = bytes->size();
  auto journal = readFile(journal_);
  if (!journal) return Status::ok();
  auto replayed = journal::replay(*journal, *bytes, stored_.mutableArray());
  // A journal of another file is left alone; one that ends in a damaged entry (a crash during an
  // append) keeps the changes before it. Either way the next save rewrites the file whole.
  if (replayed.matches && !replayed.whole)
    logLine(journal_.string() + ": ends in a damaged entry after " +
            std::to_string(replayed.entries) + " whole ones");
  journalUsable_ = replayed.whole;
  journalHasEntries_ = replayed.entries > 0;
  journalBytes_ = journal->size();
  return Status::ok();
}

Status JournaledArrayFile::save(Value content) {
  if (stored_.isArray() && content.isArray()) {
    Array changes = journal::splices(stored_.array(), content.array());
    if (changes.empty()) return Status::ok();
    if (journalUsable_ && journalBytes_ <= std::max(kMinFoldBytes, fileBytes_) &&
        append(std::move(changes))) {
      stored_ = std::move(content);
      return Status::ok();
    }
  }
  return rewrite(std::move(content));
}

Status JournaledArrayFile::append(Array splices) {
  auto entry = journal::entry(std::move(splices));
  if (!entry) return entry.status();
  std::error_code error;
  os::File file = os::File::open(journal_, os::File::Mode::Append, error);
  if (!error) error = file.write(*entry);
  if (!error) error = file.sync();
  if (auto closed = file.close(); !error) error = closed;
  if (error) {
    // Part of the entry may be there: only a rewrite, which starts the journal afresh, is safe.
    journalUsable_ = false;
    return Status::error("cannot append to " + journal_.string() + ": " + error.message());
  }
  journalBytes_ += entry->size();
  journalHasEntries_ = true;
  return Status::ok();
}

Status JournaledArrayFile::fold() {
  if (!journalHasEntries_ || !stored_.isArray()) return Status::ok();
  Value content = std::move(stored_);
  return rewrite(std::move(content));
}

Status JournaledArrayFile::rewrite(Value content) {
  auto bytes = encodePropertyList(content);
  Status written = bytes ? writeFileAtomically(file_, *bytes) : bytes.status();
  forget();
  if (!written) return written;
  stored_ = std::move(content);
  fileBytes_ = bytes->size();
  // The file now holds everything, so a crash that keeps the old journal loses nothing: it no
  // longer matches the file. Written like the file, so that it is as private as the file.
  const Status started = writeFileAtomically(journal_, journal::header(*bytes));
  journalUsable_ = started.isOk();  // without one, the next save rewrites the file again
  journalBytes_ = journal::kHeaderBytes;
  return Status::ok();
}

void JournaledArrayFile::forget() {
  stored_ = Value();
  journalUsable_ = false;
  journalHasEntries_ = false;
  fileBytes_ = 0;
  journalBytes_ = 0;
}

}  // namespace qx
