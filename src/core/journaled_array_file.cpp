#include "core/journaled_array_file.h"

#include <algorithm>
#include <string>

#include "base/fnv_hash.h"
#include "base/log.h"
#include "core/atomic_file.h"
#include "core/property_list.h"
#include "platform/os_file.h"

namespace qx {
namespace {

constexpr std::string_view kMagic = "KXJRNL01";
constexpr std::size_t kHeaderBytes = kMagic.size() + 8 + 8;  // magic, file length, file hash
constexpr std::size_t kFrameBytes = 4 + 8;                   // entry length, entry hash
// Below this the journal is left to grow even past the file: a fold costs more than it saves.
constexpr std::uint64_t kMinFoldBytes = 64 << 10;

void putLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint64_t getLittleEndian(std::string_view in, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
  return value;
}

std::string header(std::string_view fileBytes) {
  std::string out(kMagic);
  putLittleEndian(out, fileBytes.size(), 8);
  putLittleEndian(out, fnv1a64(fileBytes), 8);
  return out;
}

// The splices that turn `before` into `after`. Same length: one per run of changed items, since
// progress touches a few records that may lie far apart. Otherwise one, over everything between
// the common head and the common tail. None when the two are equal.
Array splices(const Array& before, const Array& after) {
  Array out;
  auto splice = [&](std::size_t at, std::size_t removed, std::size_t inserted) {
    Map op;
    op.append("at", at);
    op.append("removed", removed);
    op.append("inserted", Array(after.begin() + at, after.begin() + at + inserted));
    out.emplace_back(std::move(op));
  };
  if (before.size() == after.size()) {
    for (std::size_t i = 0; i < after.size();) {
      if (before[i] == after[i]) {
        ++i;
        continue;
      }
      std::size_t end = i + 1;
      while (end < after.size() && !(before[end] == after[end])) ++end;
      splice(i, end - i, end - i);
      i = end;
    }
    return out;
  }
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  splice(head, before.size() - head - tail, after.size() - head - tail);
  return out;
}

// Applies a journal entry whole, or not at all when any of its splices does not fit.
bool applyEntry(Value entry, Array& items) {
  if (!entry.isArray()) return false;
  std::int64_t size = static_cast<std::int64_t>(items.size());
  for (const Value& op : entry.array()) {
    const Value& at = op["at"];
    const Value& removed = op["removed"];
    if (!at.isInt() || !removed.isInt() || !op["inserted"].isArray()) return false;
    if (at.asInt() < 0 || removed.asInt() < 0 || at.asInt() > size ||
        removed.asInt() > size - at.asInt())
      return false;
    size += static_cast<std::int64_t>(op["inserted"].array().size()) - removed.asInt();
  }
  for (Value& op : entry.mutableArray()) {
    auto at = items.begin() + op["at"].asInt();
    Array& inserted = op.mutableMap()["inserted"].mutableArray();
    const auto removed = static_cast<std::size_t>(op["removed"].asInt());
    // Replacing in place keeps a long list from shifting for each changed record.
    const std::size_t replaced = std::min(removed, inserted.size());
    std::move(inserted.begin(), inserted.begin() + replaced, at);
    at = items.erase(at + replaced, at + removed);
    items.insert(at, std::make_move_iterator(inserted.begin() + replaced),
                 std::make_move_iterator(inserted.end()));
  }
  return true;
}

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
  replayJournal(*bytes, stored_.mutableArray());
  return Status::ok();
}

void JournaledArrayFile::replayJournal(std::string_view fileBytes, Array& items) {
  auto journal = readFile(journal_);
  if (!journal || !journal->starts_with(header(fileBytes))) return;  // none, or another file's
  journalBytes_ = journal->size();
  std::string_view rest = std::string_view(*journal).substr(kHeaderBytes);
  while (!rest.empty()) {
    const std::uint64_t length = rest.size() < kFrameBytes ? 0 : getLittleEndian(rest, 4);
    std::string_view payload = rest.substr(std::min(rest.size(), kFrameBytes), length);
    const bool whole = length > 0 && payload.size() == length &&
                       fnv1a64(payload) == getLittleEndian(rest.substr(4), 8);
    auto entry = whole ? readPropertyListBytes(payload) : Status::error("torn");
    if (!entry || !applyEntry(std::move(*entry), items)) {
      // A crash during an append; the changes before it stand, and the next save starts over.
      logLine(journal_.string() + ": ends in a damaged entry, " + std::to_string(rest.size()) +
              " bytes left out");
      return;
    }
    journalHasEntries_ = true;
    rest.remove_prefix(kFrameBytes + length);
  }
  journalUsable_ = true;
}

Status JournaledArrayFile::save(Value content) {
  if (stored_.isArray() && content.isArray()) {
    Array changes = splices(stored_.array(), content.array());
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
  auto payload = encodePropertyList(Value(std::move(splices)));
  if (!payload) return payload.status();
  std::string entry;
  entry.reserve(kFrameBytes + payload->size());
  putLittleEndian(entry, payload->size(), 4);
  putLittleEndian(entry, fnv1a64(*payload), 8);
  entry += *payload;
  std::error_code error;
  os::File file = os::File::open(journal_, os::File::Mode::Append, error);
  if (!error) error = file.write(entry);
  if (!error) error = file.sync();
  if (auto closed = file.close(); !error) error = closed;
  if (error) {
    // Part of the entry may be there: only a rewrite, which starts the journal afresh, is safe.
    journalUsable_ = false;
    return Status::error("cannot append to " + journal_.string() + ": " + error.message());
  }
  journalBytes_ += entry.size();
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
  // The file now holds everything, so the old journal may be cut at any point: whatever is left
  // of it no longer matches the file. The directory is synced for a journal created just now.
  std::error_code error;
  os::File journal = os::File::open(journal_, os::File::Mode::Truncate, error);
  if (!error) error = journal.write(header(*bytes));
  if (!error) error = journal.sync();
  if (auto closed = journal.close(); !error) error = closed;
  if (!error) error = os::syncDirectory(journal_.parent_path());
  journalUsable_ = !error;  // without one, the next save rewrites the file again
  journalBytes_ = kHeaderBytes;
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
