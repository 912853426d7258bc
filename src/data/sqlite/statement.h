#pragma once
// One prepared SQLite statement and the rows it yields. Arguments are always bound, never
// written into the statement text. Not thread-safe: one thread uses a statement at a time.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/status.h"
#include "base/value.h"

namespace qx::sqlite {

struct StatementDeleter {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Values bound to the "?" placeholders, in order: null, strings, integers, booleans (as 0/1),
// reals and dates (as real seconds since 1970).
using Arguments = std::vector<Value>;

class Statement {
 public:
  explicit Statement(StatementHandle handle);

  // Clears earlier bindings and binds the arguments; an argument count that differs from the
  // placeholder count, or a kind that cannot be stored (data, array, map), is an error.
  Status bind(const Arguments& arguments);
  // Advances to the next row: true on a row, false when done or on error (see status()).
  bool step();
  // The error of the last step, or ok.
  const Status& status() const { return status_; }
  // Makes the statement ready to run again (cursor back to the start, bindings kept).
  void reset();

  // Columns of the current row by name; a missing column or SQL NULL reads as empty / 0 / false.
  std::string stringForColumn(std::string_view name) const;
  std::int64_t intForColumn(std::string_view name) const;
  bool boolForColumn(std::string_view name) const { return intForColumn(name) != 0; }
  std::optional<Date> dateForColumn(std::string_view name) const;
  bool columnIsNull(std::string_view name) const;

  sqlite3_stmt* handle() const { return handle_.get(); }

 private:
  std::optional<int> columnIndex(std::string_view name) const;
  Status fail(int code);

  StatementHandle handle_;
  Status status_;
  mutable std::unordered_map<std::string, int> columns_;  // filled on the first read by name
};

}  // namespace qx::sqlite
