#pragma once
// An array kept as a property-list file plus a journal of changes appended beside it
// ("<file>.journal"). A change costs one small append and one flush, not a rewrite of the whole
// file: at a thousand records the file is some 160 KB, a change a few hundred bytes.
//
// - The journal starts with the length and hash of the file it applies to (core/journal_format.h).
//   A journal whose file was since rewritten (by a fold, or by hand) no longer matches and is
//   ignored.
// - Each entry is a list of splices (at, removed, inserted), framed with its length and hash. A
//   torn entry at the end (a crash during the append) ends the journal: what came before stands.
// - A fold writes the whole array atomically, then a fresh journal. Saves fold on their own once
//   the journal outgrows the file; fold() does it on request (when the client goes away, so that
//   the file alone holds the array while no one runs).
//
// Not thread-safe: the owner serialises calls.

#include <cstdint>
#include <filesystem>

#include "base/status.h"
#include "base/value.h"

namespace qx {

class JournaledArrayFile {
 public:
  explicit JournaledArrayFile(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }
  const std::filesystem::path& journal() const { return journal_; }

  // Reads what is stored into stored(). An error when the file exists but cannot be read.
  Status load();
  // The file with its journal applied, as last loaded or saved. Null before a load, when the file
  // is missing, and after forget(); a file that holds something other than an array gives that
  // value as it is, without its journal.
  const Value& stored() const { return stored_; }
  // Stores `content`, an array. Nothing is written when it is what is stored already.
  Status save(Value content);
  // Rewrites the file whole when the journal holds changes.
  Status fold();
  // Drops what is known of the stored state, so that the next save rewrites the file whole.
  void forget();

 private:
  Status append(Array splices);
  Status rewrite(Value content);

  std::filesystem::path file_;
  std::filesystem::path journal_;
  Value stored_;
  bool journalUsable_ = false;  // the journal matches the file and ends with a whole entry
  std::uint64_t fileBytes_ = 0;
  std::uint64_t journalBytes_ = 0;
  bool journalHasEntries_ = false;
};

}  // namespace qx
